// The census's rules on small trees made here: each tree is parsed as one unit that includes its
// sources (as the build's unity batches do), with src/ as the program and tests/ as its tests.
#include "census/driver.h"
#include "census/report.h"
#include "census/reviewed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace orv::census {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// Relative paths are placed below this root, and scan_code is given the same root, so the tests
// can expect names such as src/game/block.h. The sources are not written to disk here: they are
// handed over as pairs of path and text.
const std::string kRoot = "/tree/";

// Turns a list of files into one unit. Each .cpp adds an include line in list order, so
// src/game/use.cpp becomes #include "/tree/src/game/use.cpp"; headers are only mapped and come in
// through the sources that include them. As the sources share one unit, two of them in the same
// tree must not define the same name, and a tree without a .cpp gives an empty unit.
Facts facts_of(const Files& files) {
    std::string unit;
    std::vector<std::pair<std::string, std::string>> mapped;
    for (const auto& [path, text] : files) {
        const bool header = path.substr(path.size() - 2) == ".h";
        // A name starting with '/' lies outside the tree (a library's header).
        mapped.emplace_back(path[0] == '/' ? path : kRoot + path, header ? "#pragma once\n" + text : text);
        // The length is tested first because size() - 4 would wrap round for a shorter path.
        if (path.size() > 4 && path.substr(path.size() - 4) == ".cpp") unit += "#include \"" + kRoot + path + "\"\n";
    }
    Facts facts;
    std::string error;
    // With src and tests both on the include path, a test source in a tree can write
    // "game/block.h" for a header under src, just as a program source does.
    const bool clean = scan_code(unit, kRoot + "build/unity_0.cpp", mapped,
                                 {"-std=c++20", "-I" + kRoot + "src", "-I" + kRoot + "tests"}, kRoot,
                                 ORV_CLANG_RESOURCE_DIR, facts, error);
    // A fatal assertion needs a function that returns void, so this one is not fatal: a snippet
    // that does not parse fails the test with the error text, and the checks after it still run on
    // the facts gathered so far.
    EXPECT_TRUE(clean) << error;
    return facts;
}

Analysis census_of(const Files& files) { return analyse(facts_of(files)); }

// Several units, their facts gathered as the census gathers a build's.
Analysis census_of_units(const std::vector<Files>& units) {
    // Each unit is scanned by itself, so a declaration in one is not visible in the next. The
    // analysis waits until all facts are merged, because a value may be written in one unit and
    // read in another.
    Facts facts;
    for (const Files& files : units) facts.merge(facts_of(files));
    return analyse(std::move(facts));
}

// The ways the program (or its tests) uses a value.
std::set<How> uses(const Analysis& analysis, const std::string& name, Side side = Side::program) {
    // A set, so repeated uses of one kind count once. An unknown name gives the same empty set as
    // a value without uses; a test that must tell the two apart looks in entries directly.
    std::set<How> found;
    auto it = analysis.facts.entries.find(name);
    if (it == analysis.facts.entries.end()) return found;
    for (const Use& use : it->second.uses)
        if (use.side == side) found.insert(use.how);
    return found;
}

// The result points into the analysis, which must therefore be kept in a variable for as long as
// the pointer is used. Null means that the name is not a candidate, so tests assert on it before
// they read a field.
const Candidate* candidate(const Analysis& analysis, const std::string& name) {
    for (const Candidate& c : analysis.candidates)
        if (c.name == name) return &c;
    return nullptr;
}

// Sets are compared as text so that a failed check prints the names of the uses. The set's own
// order decides the text, so an expected set may be written in any order.
std::string text_of(const std::set<How>& hows) {
    std::string text;
    for (How how : hows) text += std::string(text.empty() ? "" : " ") + how_name(how);
    return text.empty() ? "(none)" : text;
}

// Declarations shared by the table of the first test. The free functions have no bodies, so a call
// can be judged by the parameter's type alone; Box's set and get are the exceptions with code. The
// small std templates stand for the library's without parsing its headers. In Spot, x, z and y
// share one declaration while other has its own, which the find_spot cases depend on.
const char* kValuesHeader = R"(
struct Pair { int a; int b; };
struct Spot { short x, z, y; short other; };
struct Holder { int* at; const int* seen; };
extern Spot spot;
void find_spot(short* xzy);
struct Box {
    int n;
    int list[4];
    Pair pair;
    int m;
    void set(int v) { m = v; }
    int get() const { return m; }
};
extern int g;
extern int* cursor;
extern int arr[4];
extern Box box;
void take_ref(int& r);
void take_const_ref(const int& r);
void take_ptr(int* p);
void take_const_ptr(const int* p);
void take_box(Box* b);
extern "C" void* memset(void*, int, unsigned long);
extern "C" void* memcpy(void*, const void*, unsigned long);
namespace std {
template <class It, class T> void fill(It first, It last, const T& value);
template <class In, class Out> Out copy(In first, In last, Out out);
template <class T> void swap(T& a, T& b);
template <class T, class U> T exchange(T& object, U&& value);
}
)";

// Each row gets a tree of its own, so a use in one row cannot colour another. The expected set is
// complete: an extra kind of use fails the row just as a missing one does. Several rows repeat a
// body under another name, since one statement may treat two values differently, as
// "std::copy(arr, arr + 4, box.list);" reads arr and writes Box::list.
TEST(CensusUses, EachReferenceIsReadOrWrittenAsTheExpressionAroundItDoes) {
    struct Case {
        // Statements that go between the braces of f().
        const char* body;
        // The census's name for the value: a variable stands alone, a field follows its record, as
        // in Box::n.
        const char* name;
        // An empty set means that no use may be counted at all, as for an unevaluated operand.
        std::set<How> expected;
    } cases[] = {
        {"g = 1;", "g", {How::assign}},
        {"g += 2;", "g", {How::compound}},
        {"++g;", "g", {How::incdec}},
        // An increment or decrement whose result is used reads the value too; one whose result is
        // dropped (a statement, a loop's step, a comma's left, a cast to void) only writes it.
        {"if (++g > 3) {}", "g", {How::incdec_read}},
        {"while (g--) {}", "g", {How::incdec_read}},
        {"int x = g++; (void)x;", "g", {How::incdec_read}},
        {"take_const_ref(--g);", "g", {How::incdec_read}},
        {"*cursor++ = 1;", "cursor", {How::incdec_read}},
        {"for (int i = 0; i < 3; ++g) ++i;", "g", {How::incdec}},
        {"if (arr[0] > 1) ++g;", "g", {How::incdec}},
        {"while (arr[0] < 3) g++;", "g", {How::incdec}},
        {"for (int i = 0; i < 3; ++i) g -= 1;", "g", {How::compound}},
        {"g++, arr[0] = 1;", "g", {How::incdec}},
        {"(void)--g;", "g", {How::incdec}},
        {"if ((g -= 2) < 0) {}", "g", {How::compound_read}},
        // An address kept as an integer may be read and written through later.
        {"unsigned long at = reinterpret_cast<unsigned long>(&g); (void)at;", "g", {How::kept_address}},
        {"g = static_cast<int>(reinterpret_cast<unsigned long>(arr) + 4);", "arr", {How::kept_address}},
        {"take_ptr(reinterpret_cast<int*>(reinterpret_cast<unsigned long>(&box.n) & ~3ul));",
         "Box::n",
         {How::kept_address}},
        {"int x = g; (void)x;", "g", {How::load}},
        {"arr[1] = g + 1;", "g", {How::load}},
        // A value compared: a comparison's operand, a condition, a truth test, through arithmetic,
        // a conditional's branch and a local variable.
        {"if (g) {}", "g", {How::compare}},
        {"if (arr[0] == 2) {}", "arr", {How::compare}},
        {"bool on = !cursor; (void)on;", "cursor", {How::compare}},
        {"arr[0] = g > 3 ? 1 : 0;", "g", {How::compare}},
        {"switch (g) { default: break; }", "g", {How::compare}},
        {"for (int i = 0; i < box.n; ++i) {}", "Box::n", {How::compare}},
        {"int low = (g & 0xFF) + 1; if (low != 1) {}", "g", {How::compare}},
        {"int v = 0; v = arr[2]; while (v) --v;", "arr", {How::compare}},
        {"int v = arr[0] ? g : 1; (void)v;", "g", {How::load}},
        // An assignment that stores the zero value a cleared record has (0, false, null), through
        // a chain of assignments too.
        {"g = 0;", "g", {How::zero_assign}},
        {"cursor = nullptr;", "cursor", {How::zero_assign}},
        {"g = arr[0] = 0;", "g", {How::zero_assign}},
        {"g = arr[0] = 0;", "arr", {How::zero_assign}},
        {"g = arr[0] = 2;", "g", {How::assign}},
        {"g = arr[0];", "g", {How::assign}},
        {"take_ref(g);", "g", {How::ref_bind}},
        {"take_const_ref(g);", "g", {How::const_ref}},
        {"take_ptr(&g);", "g", {How::address}},
        {"take_const_ptr(&g);", "g", {How::const_pointer}},
        {"const int* p = &g; (void)p;", "g", {How::const_pointer}},
        // Kept in a local pointer or reference: what is done through it.
        {"int* p = &g; *p = 1;", "g", {How::passed_write}},
        {"int* p = nullptr; p = &g; int x = *p; (void)x;", "g", {How::passed_read}},
        {"int* p = &g; (void)p;", "g", {How::passed_unused}},
        {"int& r = g; int x = r; (void)x;", "g", {How::passed_read}},
        {"int* p = arr; *p++ = 1;", "arr", {How::passed_write}},
        // Unevaluated operands neither read nor write.
        {"(void)sizeof(g);", "g", {}},
        {"decltype(g) y = 0; (void)y;", "g", {}},
        // A record handed out as a non-const pointer may be read or written there.
        {"take_box(&box);", "box", {How::escape}},
        // A write to a sub-object writes every enclosing field and variable.
        {"box.pair.a = 1;", "Pair::a", {How::assign}},
        {"box.pair.a = 1;", "Box::pair", {How::assign}},
        {"box.pair.a = 1;", "box", {How::assign}},
        {"arr[2] = 5;", "arr", {How::assign}},
        {"int v = box.list[1]; (void)v;", "Box::list", {How::load}},
        // A whole record cleared or copied is written as a record, not field by field.
        {"memset(&box, 0, sizeof box);", "box", {How::address}},
        {"memset(&box, 0, sizeof box);", "Box::n", {}},
        {"box = Box{};", "box", {How::assign}},
        {"box = Box{};", "Box::n", {}},
        {"box = {1};", "Box::n", {How::aggregate}},
        {"Box copy = box; (void)copy;", "box", {How::const_ref}},
        // Fill and copy destinations are written; the copy's source is read.
        {"memset(arr, 0, sizeof arr);", "arr", {How::address}},
        {"std::fill(arr, arr + 4, 0);", "arr", {How::address}},
        {"std::copy(arr, arr + 4, box.list);", "arr", {How::const_pointer}},
        {"std::copy(arr, arr + 4, box.list);", "Box::list", {How::address}},
        // Swapped, or replaced with the old value used: read as well as written.
        {"std::swap(g, arr[0]);", "g", {How::exchanged}},
        {"int old = std::exchange(g, 0); (void)old;", "g", {How::exchanged}},
        {"std::exchange(g, 0);", "g", {How::address}},
        {"box.set(3);", "box", {How::nonconst_call}},
        {"int v = box.get(); (void)v;", "box", {How::const_call}},
        {"for (int v : arr) (void)v;", "arr", {How::const_ref}},
        {"for (int& v : arr) v = 0;", "arr", {How::passed_write}},
        {"for (int& v : arr) g = v;", "arr", {How::passed_read}},
        // A brace list's pointer member handed an address.
        {"Holder h{arr, nullptr}; (void)h;", "arr", {How::escape}},
        {"Holder h{nullptr, arr}; (void)h;", "arr", {How::const_pointer}},
        {"Holder h{.at = &g}; (void)h;", "g", {How::address}},
        // The address of a field declared with others reaches the ones declared after it.
        {"find_spot(&spot.x);", "Spot::y", {How::address}},
        {"find_spot(&spot.x);", "Spot::other", {}},
    };
    for (const Case& c : cases) {
        // For the row "++g;" the source reads #include "game/values.h" and then void f() { ++g; }.
        // The file lies under src/, so its uses fall on the program's side, which uses() looks at
        // by default.
        const Analysis analysis =
            census_of({{"src/game/values.h", kValuesHeader},
                       {"src/game/use.cpp", std::string("#include \"game/values.h\"\nvoid f() { ") + c.body + " }\n"}});
        EXPECT_EQ(text_of(uses(analysis, c.name)), text_of(c.expected)) << c.body << " (" << c.name << ")";
    }
}

// Here the called functions have bodies, so an address is judged by what happens to it inside. In
// chase the pointer is read on the right and stored through on the left, giving passed_both;
// fill_out only stores, giving passed_write. The outer case needs two steps, as it hands p + 0 on
// to fill_out.
TEST(CensusUses, AnAddressHandedToAProgramFunctionCountsAsWhatThatFunctionDoesThroughIt) {
    // Three functions are left without bodies on purpose: keep receives the address itself, step
    // receives the address of a local pointer, and add_entry receives a record that holds it. The
    // rows expect a plain address for the first and passed_both for the other two.
    const char* functions = R"(
int seen;
void chase(float* value, float target) { *value = *value + (target - *value) / 2; }
void fill_out(int* out) { *out = 3; }
void show(int* value) { seen = *value; }
void ignore(int*) {}
void outer(int* p) { fill_out(p + 0); }
void bump(int& r) { ++r; }
void peek(int& r) { seen = r; }
void keep(int* p);
struct Sink { virtual ~Sink() = default; virtual void take(int* p) = 0; };
struct FillingSink : Sink { void take(int* p) override { *p = 1; } };
struct Cursor { int* at; explicit Cursor(int* p) : at(p) {} };
void through_cursor(int* p) { Cursor c(p); *c.at = 1; }
void step(int** cursor);
void through_cursor_address(int* p) { int* cursor = p; step(&cursor); }
struct Entry { void* at; };
void add_entry(const Entry& e);
void declare(void* storage) { add_entry({storage}); }
)";
    struct Case {
        const char* body;
        // One kind, not a set: the comparison wraps it in braces, so exactly this kind must be
        // found and no other beside it.
        How expected;
    } cases[] = {
        {"float f = 0; chase(&f, 1); (void)f; chase(&level, 2.0f);", How::passed_both},
        {"fill_out(&count);", How::passed_write},
        {"show(&count);", How::passed_read},
        {"ignore(&count);", How::passed_unused},
        {"outer(&count);", How::passed_write},
        {"bump(count);", How::passed_write},
        {"peek(count);", How::passed_read},
        // Through a base's parameter: what the program's overriders do.
        {"FillingSink filling; Sink& sink = filling; sink.take(&count);", How::passed_write},
        // Kept in a member by a constructor: it may be read and written through it later.
        {"through_cursor(&count);", How::passed_both},
        {"declare(&count);", How::passed_both},
        // The pointer's own address handed out: anything may be done through it there.
        {"through_cursor_address(&count);", How::passed_both},
        // A function without a body in the program: the address is a write, as anywhere else.
        {"keep(&count);", How::address},
    };
    for (const Case& c : cases) {
        // The chase row is the one that hands out level, because chase takes a float pointer; the
        // other rows use count. The choice rests on a text search, so a new row about count must
        // not contain the word "level".
        const std::string value = std::string(c.body).find("level") != std::string::npos ? "level" : "count";
        // The two variables are declared ahead of the shared functions, so the rows can name
        // either. They need no definition, since the unit is parsed and not linked.
        const Analysis analysis = census_of(
            {{"src/game/functions.h", std::string("extern int count;\nextern float level;\n") + functions},
             {"src/game/use.cpp", std::string("#include \"game/functions.h\"\nvoid f() { ") + c.body + " }\n"}});
        EXPECT_EQ(text_of(uses(analysis, value)), text_of({c.expected})) << c.body;
    }
}

// Follows an address into a record's field and on to what is done through that field. In
// arm({&count, &level, 1}), done holds &count and hold holds &level; arm tests *a.done and stores
// through *a.hold. So count becomes passed_both, while level stays a plain address, which already
// counts as a write.
TEST(CensusUses, AnAddressStoredInAPointerFieldCountsAsWhatIsDoneThroughThatField) {
    // Slots keeps untyped pointers, so the link back to a record runs through the cast in
    // slot_window: the address of window stored in data[1] comes back as a Window, whose state
    // read_slot reads. In Clearing both fields are only stored through, so nothing there adds a
    // read.
    const char* functions = R"(
struct Arming { int* done; int* hold; unsigned armed; };
void arm(const Arming& a) {
    if (*a.done) *a.hold = 0;
}
struct Clearing { int* first; int* second; };
void clear(Clearing* c) { *c->first = 0; *c->second = 0; }
struct Mark { int* at; };
struct Slots { void* data[4]; };
extern Slots slots;
struct Window { int state; };
extern Window window;
extern unsigned char pool[2][16];
Window* slot_window(int k) { return static_cast<Window*>(slots.data[k]); }
int read_slot() { return slot_window(1)->state; }
)";
    // Mapped with a leading slash, and so outside the tree. Mark is only declared here, because
    // the program's header defines it after including this one.
    const char* library = R"(
struct Mark;
void post_mark(Mark* mark);
)";
    struct Case {
        const char* body;
        const char* name;
        How expected;
    } cases[] = {
        // Handed out (a write), and read when the program reads through the field.
        {"arm({&count, &level, 1});", "count", How::passed_both},
        {"arm({&count, &level, 1});", "level", How::address},
        {"Arming a{}; a.done = &count; a.hold = &level; arm(a);", "count", How::passed_both},
        {"Arming a{}; a.done = &count; a.hold = &level; arm(a);", "level", How::address},
        {"Clearing c{&count, &level}; clear(&c);", "count", How::address},
        // Nothing the program does reads through the field: handed out only.
        {"Mark m{&count}; (void)m;", "count", How::address},
        // The record goes to code outside the program: what it does there is not seen.
        {"Mark m{&count}; post_mark(&m);", "count", How::passed_both},
        // An element of an array of pointers held in a field, read back through an accessor.
        {"slots.data[1] = &window;", "window", How::passed_both},
        {"slots.data[1] = pool[0];", "pool", How::passed_both},
        // A number kept in a slot of no type is a marker there: handed out only.
        {"slots.data[2] = &count;", "count", How::address},
    };
    for (const Case& c : cases) {
        // The library header is included by its full path, since it lies in neither of the two
        // include folders. The variables follow it and the shared functions come last, so each
        // part sees the names it needs.
        const Analysis analysis = census_of(
            {{"/outside/post.h", library},
             {"src/game/functions.h",
              std::string("#include </outside/post.h>\nextern int count;\nextern int level;\n") + functions},
             {"src/game/use.cpp", std::string("#include \"game/functions.h\"\nvoid f() { ") + c.body + " }\n"}});
        EXPECT_EQ(text_of(uses(analysis, c.name)), text_of({c.expected})) << c.body << " (" << c.name << ")";
    }
}

// The functions set and get reach a field only through the member pointer they are given, so the
// use has to be taken from the call: build passes &Attr::mode to set, which stores, and read
// passes &Attr::busy to get, which loads.
TEST(CensusUses, AMemberPointerToAFieldCountsAsWhatIsDoneThroughIt) {
    const Analysis analysis = census_of({
        {"src/game/attrs.cpp", R"(
struct Attr { signed char busy, mode; signed char kind; };
Attr table[4];
void set(Attr* t, signed char Attr::*field, signed char v) { t[0].*field = v; }
signed char get(const Attr* t, signed char Attr::*field) { return t[0].*field; }
void build() { set(table, &Attr::mode, 1); }
int read() { return table[1].kind + get(table, &Attr::busy); }
)"},
    });
    EXPECT_EQ(uses(analysis, "Attr::mode"), std::set<How>{How::passed_write});
    // A member pointer reaches its own member only, not the ones declared after it.
    EXPECT_EQ(uses(analysis, "Attr::busy"), std::set<How>{How::passed_read});
    // Read by name in read(), so it is a plain load and takes nothing from the member pointers to
    // its neighbours.
    EXPECT_EQ(uses(analysis, "Attr::kind"), std::set<How>{How::load});
    // Asserted first, because the next line reads through the pointer. The field is stored to by
    // build and read nowhere, so it is a candidate.
    ASSERT_NE(candidate(analysis, "Attr::mode"), nullptr);
    EXPECT_EQ(candidate(analysis, "Attr::mode")->kind, "written-never-read");
}

// The accessors only hand out a reference or pointer; what counts is the expression around the
// call. In use(), taken() |= 1 and *slot_of() = 2 write, while shown() and shelf.place() are
// summed and so read. The tree's test source does the opposite, writing through shown() and
// reading taken(), to show that the two sides stay apart.
TEST(CensusUses, AFieldHandedBackByAnAccessorCountsAsWhatItsCallersDoWithIt) {
    const Analysis analysis = census_of({
        {"src/game/exhibit.h", R"(
struct Exhibit {
    unsigned short taken; unsigned short shown; unsigned short kept; unsigned short slot; int placed; unsigned short marked;
};
extern Exhibit exhibit;
unsigned short& taken();
unsigned short& shown();
unsigned short& kept();
unsigned short* slot_of();
struct Shelf { virtual ~Shelf() = default; virtual int& place(); };
)"},
        {"src/game/exhibit.cpp", R"(#include "game/exhibit.h"
Exhibit exhibit;
unsigned short& taken() { return exhibit.taken; }
unsigned short& shown() { return exhibit.shown; }
unsigned short& kept() { return exhibit.kept; }
unsigned short* slot_of() { return &exhibit.slot; }
struct WoodShelf : Shelf { int& place() override { return exhibit.placed; } };
using Getter = unsigned short& (*)();
Getter getter = kept;
using Marks = unsigned short* (*)();
Marks marks = []() -> unsigned short* { return &exhibit.marked; };
int use(Shelf& shelf) {
    taken() |= 1;
    *slot_of() = 2;
    return shown() + shelf.place();
}
)"},
        {"tests/game/exhibit_test.cpp", R"(#include "game/exhibit.h"
int poke() { shown() = 4; return taken(); }
)"},
    });
    // The compound assignment drops its result, so it counts as a write alone. The read in the
    // tests' poke() belongs to the other side and does not appear here.
    EXPECT_EQ(uses(analysis, "Exhibit::taken"), std::set<How>{How::passed_write});
    EXPECT_EQ(uses(analysis, "Exhibit::shown"), std::set<How>{How::passed_read});
    EXPECT_EQ(uses(analysis, "Exhibit::slot"), std::set<How>{How::passed_write});
    // Through the base's call, what the overrider hands back is read.
    EXPECT_EQ(uses(analysis, "Exhibit::placed"), std::set<How>{How::passed_read});
    // Taken as a value into a pointer: its callers are not seen.
    EXPECT_EQ(uses(analysis, "Exhibit::kept"), std::set<How>{How::passed_both});
    // The lambda is kept in a function pointer, as kept is in getter, so who calls it is open and
    // both directions are assumed.
    EXPECT_EQ(uses(analysis, "Exhibit::marked"), std::set<How>{How::passed_both});
    // Read by the tests but not by the program, and still a candidate: a use in the tests does not
    // make up for one the program lacks. The same holds for shown the other way round, which the
    // tests write.
    ASSERT_NE(candidate(analysis, "Exhibit::taken"), nullptr);
    EXPECT_EQ(candidate(analysis, "Exhibit::taken")->kind, "written-never-read");
    ASSERT_NE(candidate(analysis, "Exhibit::shown"), nullptr);
    EXPECT_EQ(candidate(analysis, "Exhibit::shown")->kind, "read-never-written");
}

// Each reference in the header is bound to one variable, and uses of the reference are counted for
// that variable. In frame(), returning running reads run_flag, and holding = 0 writes hold_flag.
TEST(CensusUses, AReferenceAtNamespaceScopeIsAnotherNameForWhatItIsBoundTo) {
    const Analysis analysis = census_of({
        {"src/game/flags.h", R"(
extern int run_flag;
extern int hold_flag;
extern int shown_flag;
inline int& running = run_flag;
inline int& holding = hold_flag;
inline int& showing = shown_flag;
)"},
        {"src/game/flags.cpp", R"(#include "game/flags.h"
int run_flag;
int hold_flag;
int shown_flag;
int frame() {
    holding = 0;
    return running;
}
)"},
        {"tests/game/flags_test.cpp", R"(#include "game/flags.h"
int peek() { return showing; }
)"},
    });
    EXPECT_EQ(uses(analysis, "run_flag"), std::set<How>{How::passed_read});
    // The stored value is 0, yet through a reference the use is a passed_write and not a
    // zero_assign.
    EXPECT_EQ(uses(analysis, "hold_flag"), std::set<How>{How::passed_write});
    // Only the tests read through it: the program does nothing with it.
    EXPECT_EQ(uses(analysis, "shown_flag"), std::set<How>{How::passed_unused});
}

// Sorts initialisers by the value they give and by where they stand. Zero, false, null and empty
// braces all come out as zero_init, even made_zero(0) in the constructor's list. Other values keep
// their place apart: level = 3 is a default_init, made(2) a member_init and limit = 7 a var_init.
TEST(CensusUses, InitialisersWriteUnlessTheyGiveTheZeroValue) {
    const Analysis analysis = census_of({{"src/game/settings.h", R"(
struct Settings { int level = 3; int count = 0; bool on{}; int* where = nullptr; int made; int made_zero;
                  Settings() : made(2), made_zero(0) {} };
struct Row { short price; short weight; };
extern int counter;
extern int limit;
extern Row table[2];
)"},
                                         {"src/game/settings.cpp", R"(#include "game/settings.h"
int counter = 0;
int limit = 7;
Row table[2] = {{10}, {20}};
const int kLimit = 3;
constexpr int kMax = 4;
)"}});
    EXPECT_EQ(uses(analysis, "Settings::level"), std::set<How>{How::default_init});
    EXPECT_EQ(uses(analysis, "Settings::count"), std::set<How>{How::zero_init});
    EXPECT_EQ(uses(analysis, "Settings::on"), std::set<How>{How::zero_init});
    EXPECT_EQ(uses(analysis, "Settings::where"), std::set<How>{How::zero_init});
    EXPECT_EQ(uses(analysis, "Settings::made"), std::set<How>{How::member_init});
    EXPECT_EQ(uses(analysis, "Settings::made_zero"), std::set<How>{How::zero_init});
    EXPECT_EQ(uses(analysis, "counter"), std::set<How>{How::zero_init});
    EXPECT_EQ(uses(analysis, "limit"), std::set<How>{How::var_init});
    // A table's explicit elements write their fields; the ones left out are not written.
    EXPECT_EQ(uses(analysis, "Row::price"), std::set<How>{How::aggregate});
    // The rows {10} and {20} name the price only. The language sets the weight to zero, but that
    // leaves no use behind.
    EXPECT_EQ(uses(analysis, "Row::weight"), std::set<How>{});
    // Constants are written by their initialisers and not tracked.
    EXPECT_EQ(analysis.facts.entries.count("kLimit"), 0u);
    EXPECT_EQ(analysis.facts.entries.count("kMax"), 0u);
}

// Three fields, each used in its own way: lighting_kind is read by light() and set only in the
// tree's test source, scene_word is written by command() and read only there, and door is both
// written and read by the program. Two tests share this tree and count its results, so a new field
// with one-sided use would change the numbers they expect.
const Files kLightingTree = {
    {"src/game/block.h", R"(
struct Runtime { unsigned char lighting_kind; unsigned char scene_word; unsigned char door; };
struct Block { Runtime rt; };
extern Block common_data;
)"},
    {"src/game/block.cpp", "#include \"game/block.h\"\nBlock common_data;\n"},
    {"src/game/light.cpp", R"(#include "game/block.h"
int light() { return common_data.rt.lighting_kind == 1 ? 5 : 0; }
)"},
    {"src/game/scene.cpp", R"(#include "game/block.h"
void command(int kind, unsigned char byte) {
    if (kind == 8) common_data.rt.scene_word = byte;
    common_data.rt.door = byte;
}
int door() { return common_data.rt.door; }
)"},
    {"tests/game/light_test.cpp", R"(#include "game/block.h"
void set_kind() { common_data.rt.lighting_kind = 1; }
int read_word() { return common_data.rt.scene_word; }
)"},
};

TEST(CensusCandidates, AValueReadAndNeverWrittenOrWrittenAndNeverReadIsACandidate) {
    const Analysis analysis = census_of(kLightingTree);
    const Candidate* kind = candidate(analysis, "Runtime::lighting_kind");
    ASSERT_NE(kind, nullptr);
    // The group is the folder below src/, here the one that holds src/game/block.h.
    EXPECT_EQ(kind->group, "game");
    EXPECT_EQ(kind->kind, "read-never-written");
    EXPECT_EQ(kind->declared.file, "src/game/block.h");
    const Candidate* word = candidate(analysis, "Runtime::scene_word");
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->kind, "written-never-read");
    // Read and written by the program: no candidate, nor the records and variable around them.
    EXPECT_EQ(candidate(analysis, "Runtime::door"), nullptr);
    // A write or read of a field counts for the records and the variable around it too. Storing
    // door and returning it therefore gives rt and common_data both directions.
    EXPECT_EQ(candidate(analysis, "Block::rt"), nullptr);
    EXPECT_EQ(candidate(analysis, "common_data"), nullptr);
    // The tests write the lighting kind by hand: the link shows in the tests' list.
    ASSERT_EQ(analysis.test_set.size(), 1u);
    // The size of one also shows that scene_word stays out: the tests read it but do not set it.
    EXPECT_EQ(analysis.test_set[0].name, "Runtime::lighting_kind");
}

// A mailbox record whose fields the program only ever sets back to zero, and one it really moves.
const Files kZeroStoreTree = {
    {"src/game/mailbox.h", R"(
struct Actor { int id; };
struct Mailbox {
    unsigned char auto_move; float speed; Actor* override_actor; int bank_count; unsigned fill; int index;
    bool armed; int mode; int tally; int shown;
};
extern Mailbox mailbox;
int current_index();
)"},
    {"src/game/mailbox.cpp", R"(#include "game/mailbox.h"
Mailbox mailbox;
int current_index() { return mailbox.index; }
void clear_mailbox() {
    mailbox.auto_move = 0;
    mailbox.speed = 0.0f;
    mailbox.override_actor = nullptr;
    mailbox.bank_count = 0;
    mailbox.fill = 0;
    mailbox.index = mailbox.armed = false;
    mailbox.mode = 0;
    mailbox.tally = 0;
    mailbox.shown = 0;
}
void start_move() { mailbox.mode = 2; }
void count_letter() { ++mailbox.tally; }
)"},
    {"src/game/mailbox_step.cpp", R"(#include "game/mailbox.h"
int seen;
void fade(unsigned colour) {
    const unsigned alpha = colour & 0xFF;
    if (alpha == 0) return;
    seen = 1;
}
int mailbox_step() {
    int moved = mailbox.auto_move ? 1 : 0;
    if (mailbox.speed != 1.0f) moved += 2;
    Actor* target = mailbox.override_actor;
    if (target != nullptr) moved += target->id;
    for (int i = 0; i < mailbox.bank_count; i++) moved++;
    fade(mailbox.fill);
    if (current_index() > 2) moved++;
    if (!mailbox.armed) moved++;
    if (mailbox.mode == 2) moved++;
    if (mailbox.tally > 3) moved++;
    return moved + mailbox.shown;
}
)"},
    {"tests/game/mailbox_test.cpp", R"(#include "game/mailbox.h"
void fake_banks() { mailbox.bank_count = 4; }
bool shown() { return mailbox.shown == 1; }
)"},
};

// A store of zero does not change a value that starts as zero, so a comparison with it cannot come
// out differently. For example, bank_count is only ever set to 0 by the program, and the loop i <
// mailbox.bank_count has it as its bound. The census reports such a value as read and never
// written, although there is an assignment to it.
TEST(CensusCandidates, AValueStoredOnlyAsTheZeroItStartsWithWhileAReaderComparesItCountsAsNeverWritten) {
    const Analysis analysis = census_of(kZeroStoreTree);
    // Compared in a condition, against another value, as a loop bound, after a mask in the
    // function it is handed to, as a function's result, by a truth test; stored only as zero (a
    // chain of assignments too).
    for (const char* name : {"Mailbox::auto_move", "Mailbox::speed", "Mailbox::override_actor", "Mailbox::bank_count",
                             "Mailbox::fill", "Mailbox::index", "Mailbox::armed"}) {
        // Each name covers another road to the comparison. The longest ones are fill, which passes
        // into fade(), is masked with 0xFF, kept in alpha and then compared with 0, and index,
        // which comes back from current_index() and is compared with 2.
        const Candidate* found = candidate(analysis, name);
        ASSERT_NE(found, nullptr) << name;
        EXPECT_EQ(found->kind, "read-never-written") << name;
        // The text must start the detail, hence find() == 0. It stops at the colon after the file,
        // so the position within that file can change without breaking the test.
        const bool zero_stores = std::any_of(found->details.begin(), found->details.end(), [](const std::string& d) {
            return d.find("stores only its initial zero: src/game/mailbox.cpp:") == 0;
        });
        EXPECT_TRUE(zero_stores) << name;
    }
    // A real store of another value (an assignment, an increment), or no reader that compares it
    // (the tests' comparison does not count): written and read as before.
    for (const char* name : {"Mailbox::mode", "Mailbox::tally", "Mailbox::shown"})
        EXPECT_EQ(candidate(analysis, name), nullptr) << name;
    // The tests set the bank count by hand: the link shows in the tests' list.
    ASSERT_EQ(analysis.test_set.size(), 1u);
    // Only fake_banks() stores a field in the tests. The other test function compares shown, which
    // is a read and puts nothing in this list.
    EXPECT_EQ(analysis.test_set[0].name, "Mailbox::bank_count");
}

// Checks the list against the candidates in both directions. The tree has two candidates,
// lighting_kind and scene_word. An empty list leaves both unlisted; a list with scene_word and
// door leaves lighting_kind unlisted and makes door stale, because the program writes and reads
// door.
TEST(CensusCandidates, TheReviewedListCheckFailsOnAnUnlistedCandidateAndOnAStaleEntry) {
    const auto names = candidate_names(census_of(kLightingTree));
    // Groups are declared inside comment lines, as a name with a colon and an explanation. An
    // entry's reason must begin with one of them, so the entries below can use "stored:" and
    // "other:".
    const std::string header = "# groups:\n#   stored:  kept for the stored layout\n#   other:  anything else\n";
    std::vector<std::string> problems;
    const auto empty = read_reviewed(header, problems);
    EXPECT_TRUE(problems.empty());
    const std::vector<std::string> unlisted = unreviewed(names, empty);
    // The order matters as well as the number, as the lines below read the messages by position.
    ASSERT_EQ(unlisted.size(), 2u);
    EXPECT_NE(unlisted[0].find("not listed: Runtime::lighting_kind"), std::string::npos) << unlisted[0];
    EXPECT_NE(unlisted[1].find("not listed: Runtime::scene_word"), std::string::npos) << unlisted[1];
    const auto listed = read_reviewed(header + "Runtime::scene_word\tstored: the scene's word, kept for the save.\n"
                                               "Runtime::door\tother: the door byte.\n",
                                      problems);
    // The same vector is used for both readings, so it being empty here covers the two of them.
    EXPECT_TRUE(problems.empty());
    const std::vector<std::string> left = unreviewed(names, listed);
    // Again two messages, but of different kinds: the missing candidate comes first and the stale
    // entry second. The entry for scene_word matches a candidate and gives none.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_NE(left[0].find("not listed: Runtime::lighting_kind"), std::string::npos) << left[0];
    EXPECT_NE(left[1].find("no longer a candidate (or gone): Runtime::door"), std::string::npos) << left[1];
}

// Each row breaks one rule of the form NAME, tab, group, colon, reason. The first row is correct
// and must give no problem; the second has a space for the tab; the third has a tab but nothing
// after it; the fifth has a group but no reason. The last leaves the header out, so no group is
// declared at all.
TEST(CensusCandidates, TheReviewedListsFormIsChecked) {
    const std::string header = "#   stored:  kept for the stored layout\n";
    struct Case {
        std::string text;
        // A fragment of the expected message, not the whole of it.
        const char* problem; // null: none
    } cases[] = {
        {header + "A::b\tstored: kept.\n", nullptr},
        {header + "A::b stored: kept.\n", "not NAME<TAB>REASON"},
        {header + "A::b\t\n", "not NAME<TAB>REASON"},
        {header + "A::b\tunknown: kept.\n", "does not start with a group"},
        {header + "A::b\tstored:\n", "does not start with a group"},
        {header + "A::b\tstored: kept.\nA::b\tstored: again.\n", "listed twice"},
        {"A::b\tstored: kept.\n", "names no group"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        read_reviewed(c.text, problems);
        if (c.problem == nullptr) {
            // The first problem is printed only if there is one, since reading element 0 of an
            // empty vector is not allowed.
            EXPECT_TRUE(problems.empty()) << c.text << (problems.empty() ? "" : problems[0]);
        } else {
            // One matching message is enough, so a row passes even if the text causes other
            // problems as well.
            const bool found = std::any_of(problems.begin(), problems.end(), [&](const std::string& problem) {
                return problem.find(c.problem) != std::string::npos;
            });
            EXPECT_TRUE(found) << c.text << " gave no problem with: " << c.problem;
        }
    }
}

// The template store is written under src/, but only the tree's test source calls it, with
// store(gauge, 3). The assignment to level therefore belongs to the tests. The program's sole use
// is the load in gauge_level(), which leaves the field read and never written.
TEST(CensusCandidates, ATemplateCountsForTheSideThatInstantiatedIt) {
    const Analysis analysis = census_of({
        {"src/game/gauge.h", R"(
struct Gauge { int level; };
extern Gauge gauge;
template <typename T> void store(T& into, int v) { into.level = v; }
)"},
        {"src/game/gauge.cpp", "#include \"game/gauge.h\"\nGauge gauge;\nint gauge_level() { return gauge.level; }\n"},
        {"tests/game/gauge_test.cpp", "#include \"game/gauge.h\"\nvoid fill() { store(gauge, 3); }\n"},
    });
    EXPECT_EQ(uses(analysis, "Gauge::level", Side::tests), std::set<How>{How::assign});
    EXPECT_EQ(uses(analysis, "Gauge::level", Side::program), std::set<How>{How::load});
    ASSERT_NE(candidate(analysis, "Gauge::level"), nullptr);
    EXPECT_EQ(candidate(analysis, "Gauge::level")->kind, "read-never-written");
}

// Stands in the trees as src/assets/data_tables.h. The two declaring functions have no bodies, so
// what a call fills must be taken from the call itself: the type given to data_type, its layout
// text, and the storage given to data_table_declare.
const char* kDataTablesHeader = R"(
int data_type_declare(const char* name, unsigned size, const char* layout);
int data_table_declare(const char* name, const char* type, void* storage, unsigned count, void (*loaded)());
template <typename T> int data_type(const char* name, const char* layout) {
    return data_type_declare(name, sizeof(T), layout);
}
)";

// Only Model is declared with data_type by the program, yet its layout "ref:Command Colour i32"
// reaches further: the first word refers to Command, the second holds a Colour and the third is
// the frames field. So Command::word and Colour::r count as filled. Row comes in by another way,
// through the rows array handed over as a table's storage.
TEST(CensusWholeRecords, TheGameDataSchemaFillsItsRecordsAndTheRecordsTheyHoldOrReferTo) {
    const Analysis analysis = census_of({
        {"src/assets/data_tables.h", kDataTablesHeader},
        {"src/game/model.h", R"(
struct Colour { unsigned char r; };
struct Command { unsigned word; };
struct Model { const Command* list; Colour colour; int frames; };
struct Row { short price; };
struct Extra { int level; };
struct Loose { int size; };
extern Row rows[4];
const Model* model_at();
const Extra* extra_at();
const Loose* loose_at();
)"},
        {"src/game/model.cpp", R"(#include "assets/data_tables.h"
#include "game/model.h"
Row rows[4];
void declare() {
    data_type<Model>("Model", "ref:Command Colour i32");
    data_table_declare("rows", "Row", rows, 4, nullptr);
}
int use() {
    return model_at()->colour.r + model_at()->list->word + model_at()->frames + rows[1].price + extra_at()->level +
           loose_at()->size;
}
)"},
        {"tests/game/model_test.cpp", R"(#include "assets/data_tables.h"
#include "game/model.h"
void declare_extra() { data_type<Extra>("Extra", "i32"); }
)"},
    });
    for (const char* name : {"Model::frames", "Model::list", "Colour::r", "Command::word", "Row::price"})
        EXPECT_EQ(uses(analysis, name).count(How::game_data), 1u) << name;
    // Their only writer is the schema, and that is enough: the program reads both, so neither is
    // one-sided.
    EXPECT_EQ(candidate(analysis, "Model::frames"), nullptr);
    EXPECT_EQ(candidate(analysis, "Command::word"), nullptr);
    // The table's storage is handed to the loader to write.
    EXPECT_EQ(uses(analysis, "rows").count(How::address), 1u);
    // Declared by a test only: the tests write it, the program does not.
    EXPECT_EQ(uses(analysis, "Extra::level", Side::tests), std::set<How>{How::game_data});
    // The program reads Extra::level, but the declaration that fills it lies in the tests, so the
    // program still has no writer for it.
    ASSERT_NE(candidate(analysis, "Extra::level"), nullptr);
    // Loose is named in no declaration on either side, so its field is read with nothing to fill
    // it.
    ASSERT_NE(candidate(analysis, "Loose::size"), nullptr);
}

// The override of live_save() returns the address of common_data.save, which marks that part of
// the block as loaded. Records count as written by the load when they lie over it: FishRecord
// directly over fishing, and PlayerCalendar over players, through the pointer from player_record()
// and a step of 8 bytes. SaveImage is laid over the result of live_save() itself, and Dates is a
// typed member of the area.
TEST(CensusWholeRecords, RecordsLaidOverTheLoadedSaveAreaAreWrittenByTheSaveLoad) {
    const Analysis analysis = census_of({
        {"src/port/save/game_services.h", R"(
class GameServices {
public:
    virtual ~GameServices() = default;
    virtual unsigned char* live_save();
};
)"},
        {"src/port/save/home.cpp", R"(#include "port/save/game_services.h"
struct SaveImage { int version; };
unsigned char g_default_live[256];
unsigned char* GameServices::live_save() { return g_default_live; }
int version(GameServices& game) { return reinterpret_cast<SaveImage*>(game.live_save())->version; }
)"},
        {"src/game/block.h", R"(
struct Dates { unsigned short year; };
struct SaveArea { unsigned char header[4]; Dates last; unsigned char fishing[64]; unsigned char players[2][64]; };
struct Runtime { unsigned char records[64]; };
struct Block { SaveArea save; Runtime rt; };
extern Block common_data;
)"},
        {"src/game/bridge.cpp", R"(#include "game/block.h"
#include "port/save/game_services.h"
Block common_data;
class Bridge : public GameServices {
public:
    unsigned char* live_save() override { return reinterpret_cast<unsigned char*>(&common_data.save); }
};
)"},
        {"src/game/records.cpp", R"(#include "game/block.h"
struct FishRecord { int size; };
struct PlayerCalendar { int marks; };
struct RuntimeRecord { int timer; };
FishRecord* fish() { return reinterpret_cast<FishRecord*>(common_data.save.fishing); }
unsigned char* player_record(int n) { return common_data.save.players[n]; }
int marks(int n) {
    unsigned char* record = player_record(n);
    return reinterpret_cast<PlayerCalendar*>(record + 8)->marks;
}
int timer() { return reinterpret_cast<RuntimeRecord*>(common_data.rt.records)->timer; }
int size() { return fish()->size; }
int year() { return common_data.save.last.year; }
)"},
    });
    for (const char* name : {"FishRecord::size", "PlayerCalendar::marks", "Dates::year", "SaveImage::version"})
        EXPECT_EQ(uses(analysis, name).count(How::save_load), 1u) << name;
    // A record laid over the runtime part is not loaded: nothing writes its field.
    const Candidate* timer = candidate(analysis, "RuntimeRecord::timer");
    // The block's rt part is a neighbour of save, not inside it, so a cast of rt.records gains
    // nothing from the load even though both belong to common_data.
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->kind, "read-never-written");
}

// Two copies of the same shape that differ in their source. Header is filled from plain bytes,
// which can carry new values into each field. Other is filled from another Other, which only moves
// values that some store must have made before, and the tree has no such store.
TEST(CensusWholeRecords, BytesCopiedFromAnotherBufferFillEveryFieldARecordCopyDoesNot) {
    const Analysis analysis = census_of({
        {"src/game/header.cpp", R"(
extern "C" void* memcpy(void*, const void*, unsigned long);
struct Header { int magic; int size; };
struct Other { int magic; int size; };
int read_header(const unsigned char* bytes) { Header h; memcpy(&h, bytes, sizeof h); return h.magic + h.size; }
int copy_other(const Other& from) { Other o; memcpy(&o, &from, sizeof o); return o.size; }
)"},
    });
    EXPECT_EQ(uses(analysis, "Header::magic").count(How::raw_load), 1u);
    EXPECT_EQ(candidate(analysis, "Header::size"), nullptr);
    // Read by copy_other() after the copy, with no writer: the record copy is not taken for one.
    ASSERT_NE(candidate(analysis, "Other::size"), nullptr);
}

// The opposite direction: bytes leaving a record read its fields. Packet is copied into a byte
// buffer and Sign is compared with memcmp, so their stored fields count as read. Note is copied
// into another Note, which reads nothing.
TEST(CensusWholeRecords, BytesCopiedOutOfARecordComparedOrWrittenOutReadEveryField) {
    const Analysis analysis = census_of({
        {"src/game/packet.cpp", R"(
extern "C" void* memcpy(void*, const void*, unsigned long);
extern "C" int memcmp(const void*, const void*, unsigned long);
struct Packet { int kind; int length; };
struct Note { int tone; };
struct Sign { int mark; };
void send(unsigned char* out, int k) { Packet p; p.kind = k; p.length = 4; memcpy(out, &p, sizeof p); }
void copy_note(Note& to, int t) { Note n; n.tone = t; memcpy(&to, &n, sizeof n); }
bool same(Sign& a, const Sign& b) { a.mark = 1; return memcmp(&a, &b, sizeof a) == 0; }
template <class T> struct Wrap { T item; };
struct Secret { int code; };
struct Safe { Wrap<Secret> kept; };
struct Config { unsigned char bytes[4]; Wrap<int> count; };
void keep(Safe* s, const unsigned char* from) { memcpy(s, from, sizeof *s); s->kept.item.code = 5; }
void store(unsigned char* to, const Config& c) { memcpy(to, &c, sizeof c); }
struct Date { int year; int month; };
struct Notice { int year; int month; int tail; };
void post(Notice& n) { n.year = 1; n.month = 2; n.tail = 3; }
bool due(const Notice& n, int year) { Date d; memcpy(&d, &n, sizeof d); return d.year == year; }
)"},
    });
    // Another instantiation of the same template is not part of the record copied out.
    ASSERT_NE(candidate(analysis, "Secret::code"), nullptr);
    // Config, whose bytes are copied out, holds a Wrap<int>, while Secret sits in a Wrap<Secret>
    // inside Safe. Safe is only copied into, so storing 5 in code remains a write without a
    // reader.
    EXPECT_EQ(candidate(analysis, "Secret::code")->kind, "written-never-read");
    // A count shorter than the record reads the fields that start within it.
    EXPECT_EQ(candidate(analysis, "Notice::year"), nullptr);
    // In due() the count is sizeof(Date), the size of two ints. With 4-byte ints that is 8 bytes,
    // and Notice has year at 0, month at 4 and tail at 8. The first two fields start inside the
    // copied range and are read; tail starts where it ends.
    EXPECT_EQ(candidate(analysis, "Notice::month"), nullptr);
    ASSERT_NE(candidate(analysis, "Notice::tail"), nullptr);
    EXPECT_EQ(candidate(analysis, "Notice::tail")->kind, "written-never-read");
    EXPECT_EQ(uses(analysis, "Packet::kind").count(How::raw_store), 1u);
    EXPECT_EQ(candidate(analysis, "Packet::kind"), nullptr);
    EXPECT_EQ(candidate(analysis, "Packet::length"), nullptr);
    // Stored once by same() and never named again: the memcmp over sizeof a is what reads it.
    EXPECT_EQ(candidate(analysis, "Sign::mark"), nullptr);
    // Copied into a record of its own type: the field is only copied, never read.
    ASSERT_NE(candidate(analysis, "Note::tone"), nullptr);
    EXPECT_EQ(candidate(analysis, "Note::tone")->kind, "written-never-read");
}

// A record's address is cast to a byte pointer and handed to a function together with a size.
// seal() stores through it and sum() loops over it, so all fields of the record count as written
// or read, including Block::land, which no function names.
TEST(CensusWholeRecords, ARecordReadOrWrittenThroughAPointerToItsBytesHasEveryFieldReadOrWritten) {
    const Analysis analysis = census_of({
        {"src/port/block.cpp", R"(
struct Block { unsigned short checksum; unsigned short land; unsigned char names[8]; };
struct Tally { int count; };
struct Stamp { int day; };
void seal(unsigned char* bytes, unsigned n) { bytes[0] = 1; bytes[n - 1] = 2; }
unsigned sum(const unsigned char* bytes, unsigned n) {
    unsigned s = 0;
    for (unsigned i = 0; i < n; ++i) s += bytes[i];
    return s;
}
void make(Block* b) { seal(reinterpret_cast<unsigned char*>(b), sizeof *b); }
unsigned check(Block* b) { return sum(reinterpret_cast<const unsigned char*>(b), sizeof *b) + b->checksum; }
unsigned tally(Tally* t) { return sum(reinterpret_cast<const unsigned char*>(t), sizeof *t); }
void stamp(Stamp* s) { reinterpret_cast<unsigned char*>(s)[0] = 3; }
struct Peek { int bits; };
int peek(Peek* p) { return reinterpret_cast<const unsigned char*>(p)[3]; }
)"},
    });
    // Written through the bytes by the sealing, read through them by the sum.
    for (const char* name : {"Block::checksum", "Block::land", "Block::names"}) {
        // Both checks are counts, not whole sets, because checksum also has the direct read in
        // check().
        EXPECT_EQ(uses(analysis, name).count(How::raw_load), 1u) << name;
        EXPECT_EQ(uses(analysis, name).count(How::raw_store), 1u) << name;
        EXPECT_EQ(candidate(analysis, name), nullptr) << name;
    }
    // Only sum() sees the bytes of Tally, so the field is read as a whole and has no writer.
    ASSERT_NE(candidate(analysis, "Tally::count"), nullptr);
    EXPECT_EQ(candidate(analysis, "Tally::count")->kind, "read-never-written");
    // A byte peeked or poked in place reaches one field, not every one: nothing is counted.
    EXPECT_EQ(uses(analysis, "Stamp::day"), std::set<How>{});
    EXPECT_EQ(uses(analysis, "Peek::bits"), std::set<How>{});
}

// A record that starts with an Actor can be handled through an Actor pointer, so actor_move(),
// which reads and stores pos, also acts on the head of a Lamp. Three things are needed: the head
// lies at offset 0, its pointer is cast to the outer record somewhere, and some function uses the
// head's fields. The other records each lack one of them.
TEST(CensusWholeRecords, AHeadAtOffsetZeroIsReachedThroughItsOwnTypesPointers) {
    const Analysis analysis = census_of({
        {"src/game/actor.h", R"(
struct Actor { int pos; int state; };
void actor_move(Actor* a);
struct Tag { int id; };
)"},
        {"src/game/actor.cpp", R"(#include "game/actor.h"
void actor_move(Actor* a) { a->pos = a->pos + 1; }
)"},
        {"src/actor/lamp.cpp", R"(#include "game/actor.h"
struct Lamp { Actor actor; int glow; };
struct Stand { Actor actor; int height; };
struct Inner { Actor actor; int x; };
struct Outer { Inner inner; int y; };
struct Late { int n; Actor actor; };
struct Tagged { Tag tag; int n; };
Lamp* lamp_of(Actor* a) { return reinterpret_cast<Lamp*>(a); }
Outer* outer_of(Actor* a) { return (Outer*)a; }
Late* late_of(Actor* a) { return reinterpret_cast<Late*>(a); }
Tagged* tagged_of(Tag* t) { return reinterpret_cast<Tagged*>(t); }
int lamp(Actor* a) { lamp_of(a)->glow = 2; return lamp_of(a)->actor.pos + lamp_of(a)->glow; }
int stand(Stand* s) { s->height = 1; return s->actor.pos + s->height; }
int outer(Actor* a) {
    outer_of(a)->inner.x = outer_of(a)->y = 1;
    return outer_of(a)->inner.actor.pos + outer_of(a)->inner.x + outer_of(a)->y;
}
int late(Actor* a) { late_of(a)->n = 1; return late_of(a)->actor.pos + late_of(a)->n; }
int tagged(Tag* t) { tagged_of(t)->n = 1; return tagged_of(t)->tag.id + tagged_of(t)->n; }
)"},
    });
    // The actor functions write and read the head's fields through Actor pointers: the head held
    // by a record its pointer is cast to is read and written.
    for (const char* name : {"Lamp::actor", "Outer::inner", "Inner::actor"}) {
        // Outer has its Inner at offset 0, and Inner has its Actor there, so the single cast to
        // Outer reaches through both levels. The cast is written in the old C form, unlike the one
        // to Lamp.
        EXPECT_EQ(uses(analysis, name).count(How::head_read), 1u) << name;
        EXPECT_EQ(uses(analysis, name).count(How::head_write), 1u) << name;
        EXPECT_EQ(candidate(analysis, name), nullptr) << name;
    }
    // Never reached through an Actor pointer, or not at offset 0: only read.
    for (const char* name : {"Stand::actor", "Late::actor"}) {
        // Stand has its actor in front, but no Actor pointer is cast to it. Late is cast to, but
        // an int comes before its actor. Their other fields, height and n, are stored and read
        // directly and do not matter here.
        ASSERT_NE(candidate(analysis, name), nullptr) << name;
        EXPECT_EQ(candidate(analysis, name)->kind, "read-never-written") << name;
    }
    // A head whose fields nothing writes: still never written.
    EXPECT_EQ(uses(analysis, "Tagged::tag").count(How::head_write), 0u);
    ASSERT_NE(candidate(analysis, "Tagged::tag"), nullptr);
    EXPECT_EQ(candidate(analysis, "Tagged::tag")->kind, "read-never-written");
}

// Writer and Printer both begin with a Proc, so after the cast in print() the two first fields are
// one value. setup() stores it as output, and use_writer() calls it as write. Each record on its
// own would look one-sided.
TEST(CensusWholeRecords, ARecordCastToAnotherThatStartsWithFieldsOfTheSameTypesSharesThem) {
    const Analysis analysis = census_of({
        {"src/static/print.cpp", R"(
using Proc = void (*)(int);
struct Writer { Proc write; };
struct Printer { Proc output; int column; };
struct Meter { int level; float scale; };
void use_writer(Writer* w) { w->write(1); }
void print(Printer* p) { use_writer(reinterpret_cast<Writer*>(p)); }
void setup(Printer* p, Proc f) { p->output = f; p->column = 0; }
int gauge(Printer* p) { return reinterpret_cast<Meter*>(p)->level; }
)"},
    });
    // The writer's procedure is the printer's output: set as one, called as the other.
    EXPECT_EQ(candidate(analysis, "Writer::write"), nullptr);
    EXPECT_EQ(candidate(analysis, "Printer::output"), nullptr);
    // Past the common start (or of another type), nothing is shared.
    ASSERT_NE(candidate(analysis, "Printer::column"), nullptr);
    // Writer has a single field, so column has no partner in it: the 0 from setup() is stored and
    // not read.
    EXPECT_EQ(candidate(analysis, "Printer::column")->kind, "written-never-read");
    ASSERT_NE(candidate(analysis, "Meter::level"), nullptr);
    // Meter starts with an int where Printer has a procedure, so the cast in gauge() joins nothing
    // and level has no writer.
    EXPECT_EQ(candidate(analysis, "Meter::level")->kind, "read-never-written");
}

// Each function of PadService shows another case. HostPad, the program's own override, answers
// stick, so that one is left out. work() does more than return a constant, so its base body is an
// answer of its own. unused() is called only with the class named, which is not a virtual call.
// What is left is buttons, count and rumble, whose base bodies give a fixed value or do nothing.
TEST(CensusServices, AVirtualTheProgramCallsThatOnlyItsBaseOrTheTestsAnswerIsACandidate) {
    const Analysis analysis = census_of({
        {"src/port/input/pad.h", R"(
class PadService {
public:
    virtual ~PadService() = default;
    virtual int buttons() const { return 0; }
    virtual int stick() const = 0;
    virtual void rumble(int) {}
    virtual int count() const { return 4; }
    virtual int work() const;
    virtual int unused() const { return 0; }
};
class HostPad : public PadService {
public:
    int stick() const override { return 1; }
};
)"},
        {"src/game/input.cpp", R"(#include "port/input/pad.h"
int PadService::work() const { int a = 1; a += 2; return a; }
int poll(PadService& pad) {
    pad.rumble(1);
    return pad.buttons() + pad.stick() + pad.count() + pad.work() + pad.PadService::unused();
}
)"},
        {"tests/port/pad_test.cpp", R"(#include "port/input/pad.h"
class FakePad : public PadService {
public:
    int buttons() const override { return 3; }
    int stick() const override { return 2; }
};
)"},
    });
    // Other kinds of candidates are filtered out, and the second detail, which holds the base's
    // answer, is joined to the name. The expected list is in alphabetical order, not in the order
    // of declaration or call.
    std::vector<std::string> services;
    for (const Candidate& c : analysis.candidates)
        if (c.kind == "service") services.push_back(c.name + " " + c.details.at(1));
    EXPECT_EQ(services, (std::vector<std::string>{"PadService::buttons answer: zero", "PadService::count answer: 4",
                                                  "PadService::rumble answer: nothing"}));
    const Candidate* buttons = candidate(analysis, "PadService::buttons");
    ASSERT_NE(buttons, nullptr);
    // The group comes from src/port/, where the class is declared, although the call is made in
    // src/game/.
    EXPECT_EQ(buttons->group, "port");
    // The number is checked before the third detail is read by position. That detail names the
    // override in the tests, FakePad::buttons.
    ASSERT_EQ(buttons->details.size(), 3u);
    EXPECT_EQ(buttons->details[2], "tests override: FakePad::buttons");
}

// A variable declared in two folders must end up as one entry. The console unit only reads
// hud_at_edges and the port unit only writes it, so if they were kept apart, each half would look
// one-sided.
TEST(CensusNames, AVariableWithExternalLinkageIsOneVariableWhateverFolderDeclaresIt) {
    // The console layer declares (and weakly defines) the flag the port defines and sets; the
    // console's own read of it is a read of the port's variable.
    const Files console_header = {{"src/console/os/port_globals.h", "extern int hud_at_edges;\n"}};
    // The port also has unread_flag, which set_edges() stores and nothing reads. It shows that the
    // port's values can still become candidates, so the missing hud_at_edges is not simply a
    // folder being skipped.
    const Files port_header = {{"src/port/core/globals.h", "extern int hud_at_edges;\nextern int unread_flag;\n"}};
    Files console = console_header;
    console.push_back({"src/console/widescreen.cpp", R"(#include "console/os/port_globals.h"
float edge() { return hud_at_edges == 0 ? 0.0f : 1.0f; }
)"});
    Files port = port_header;
    port.push_back({"src/port/core/globals.cpp", R"(#include "port/core/globals.h"
int hud_at_edges = 0;
int unread_flag = 0;
void set_edges(int on) { hud_at_edges = on; unread_flag = on; }
)"});
    // Both orders of merging are tried, because the result must not depend on whether the reader's
    // declaration or the definition is met first.
    for (const auto& order : {std::vector<Files>{console, port}, std::vector<Files>{port, console}}) {
        const Analysis analysis = census_of_units(order);
        // One kind from each place: the comparison in edge(), the assignment in set_edges() and
        // the zero the definition gives.
        EXPECT_EQ(uses(analysis, "hud_at_edges"), (std::set<How>{How::compare, How::assign, How::zero_init}));
        ASSERT_EQ(analysis.facts.entries.count("hud_at_edges"), 1u);
        EXPECT_EQ(analysis.facts.entries.at("hud_at_edges").group, "port");
        // The place of the definition is kept, not that of either header.
        EXPECT_EQ(analysis.facts.entries.at("hud_at_edges").declared.file, "src/port/core/globals.cpp");
        EXPECT_EQ(candidate(analysis, "hud_at_edges"), nullptr);
        ASSERT_NE(candidate(analysis, "unread_flag"), nullptr);
    }
    // Declared only by a folder the census does not track: no candidate.
    const Analysis alone = census_of_units({console});
    // With the console unit alone the flag is only compared, which would make it read and never
    // written in a tracked folder.
    EXPECT_EQ(candidate(alone, "hud_at_edges"), nullptr);
}

// Shows how names are made. A variable private to a file gets the file in front, as in
// src/game/names.cpp::hidden_count, whether it is static or in an unnamed namespace, so equal
// names in two files stay apart. The unnamed struct takes the name of its member, giving
// town::Stall::spot::x, while the unnamed union adds no level, giving town::Stall::word.
TEST(CensusNames, FileLocalValuesCarryTheirFileAndMembersTheirRecords) {
    const Analysis analysis = census_of({
        {"src/game/names.cpp", R"(
namespace { int hidden_count; }
static int file_level;
namespace town {
int visits;
struct Stall {
    static int opened;
    struct { int x; } spot;
    union { int word; short half; };
};
}
int town::Stall::opened;
int touch() {
    hidden_count = 1; file_level = 2; town::visits = 3; town::Stall::opened = 4;
    town::Stall s{};
    s.spot.x = 5; s.word = 6;
    return s.spot.x + s.half + hidden_count + file_level + town::visits + town::Stall::opened;
}
)"},
    });
    // The union's members share their storage: the half written as the word is.
    EXPECT_EQ(uses(analysis, "town::Stall::half"), uses(analysis, "town::Stall::word"));
    // touch() reads half without storing to it and stores word without reading it. Taken singly,
    // each would be a candidate.
    EXPECT_EQ(candidate(analysis, "town::Stall::half"), nullptr);
    for (const char* name : {"src/game/names.cpp::hidden_count", "src/game/names.cpp::file_level", "town::visits",
                             "town::Stall::opened", "town::Stall::spot::x", "town::Stall::word"}) {
        auto it = analysis.facts.entries.find(name);
        // Asserted so that a name spelt differently ends the test here, before the iterator is
        // used.
        ASSERT_NE(it, analysis.facts.entries.end()) << name;
        EXPECT_EQ(it->second.group, "game") << name;
        EXPECT_EQ(it->second.declared.file, "src/game/names.cpp") << name;
    }
}

} // namespace
} // namespace orv::census
