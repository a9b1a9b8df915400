// The label tag's texts (presents, letters, categories, page tabs, designs), the tag shapes'
// sizing, the label's side and the placement and drawing of menu tags.
#include "game/m_submenu.h"
#include "game/m_submenu_ovl.h"
#include "game/m_tag_label.h"
#include "game/original_design.h"
#include "game/player_records.h"
#include "support/game/errand_fixture.h"
#include "tag_fixture.h"

#include <array>
#include <cstring>
#include <string>

namespace orv::game_test {
namespace {

// Checks the item tag code by composing, sizing, placing or drawing a tag and comparing the fields
// or recorded texts with worked-out values. The first tests build loose item_tag values and call
// one function on them, so their results depend on the cell and arguments given. The drawing tests
// go through the menu window, whose tags, texts and colours live in the shared base fixture.
// Names, flags and window data set there carry over between loop passes, so a pass resets or
// overwrites what it depends on. Expected text is written with the blank padding removed and with
// the colour codes spelled out byte by byte.
std::string line(const uint8_t* l) {
    // Trimming starts from the fixed line width because a label line is padded with blanks. A line
    // of blanks gives an empty string, and blanks between words stay.
    int32_t n = kTagLineChars;
    while (n > 0 && l[n - 1] == ' ') --n;
    // The length is passed explicitly, so no terminating zero is needed and code bytes such as
    // 0x7F stay in the result.
    return std::string(reinterpret_cast<const char*>(l), static_cast<size_t>(n));
}

// A coloured name as the label writes it: 0x7F 0x50 r g b length, then the name.
std::string coloured(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
    // The length takes one byte, so a name must stay under 256 characters. For "Ann" in 205, 40,
    // 40 the result is 7F 50 CD 28 28 03 followed by the three letters.
    std::string s = {'\x7F',
                     '\x50',
                     static_cast<char>(r),
                     static_cast<char>(g),
                     static_cast<char>(b),
                     static_cast<char>(name.size())};
    return s + name;
}

class TagLabelTest : public TagWindowTest {
protected:
    item_tag tag_on(int32_t grid, int32_t column, int32_t row, float x = 0.0f, float y = 0.0f) {
        // Value initialisation zeroes the fields not set here, among them menu, fit_flags and
        // label_side. Tests can therefore take a nonzero label_side as proof that a side was
        // chosen.
        item_tag t{};
        t.grid = grid;
        t.column = column;
        t.row = row;
        t.x = x;
        t.y = y;
        return t;
    }
    // A letter with addressee and sender names, their kinds and the label-kind byte.
    void letter(uint8_t* l, uint8_t label_kind, uint8_t addressee_kind, uint8_t sender_kind) {
        // The names are padded with blanks, so the whole letter is filled with them first. The
        // kind, type, status and present fields must be written afterwards, or they would hold
        // 0x20 bytes.
        std::memset(l, ' ', kMailLetterBytes);
        std::memcpy(l + kMailAddressee, "Ann     ", 8);
        std::memcpy(l + kMailSender, "Bob     ", 8);
        l[kMailAddresseeKind] = addressee_kind;
        l[kMailSenderKind] = sender_kind;
        l[kMailType] = label_kind;
        l[kMailStatus] = kMailStatusRead;
        // An explicit zero is needed for "no present": the blank fill would otherwise leave 0x2020
        // there, which reads as an item number.
        const uint16_t none = 0;
        std::memcpy(l + kMailPresent, &none, 2);
    }
};

// A height of -1 in the table means that no height is given, and v then takes the value of u.
// Shape 1 has base 52.5 and 67.5 per unit, so a width of 120 gives u = 1 and full scale. In the
// last row the height counts: (70 - 28) / 42 = 1.
TEST_F(TagLabelTest, ShapesSizeFromTheTextWidth) {
    struct Case {
        int32_t shape, grid, row;
        float w, h;
        float sx, sy, text_x, body_x, text_y, body_y;
    };
    // u = (w - base) / per unit, v = (h - 28) / 42 or u; scale = (1 - min) u + min; text = u dx +
    // x0 + scale half; body = u anchor + anchor0 - scale half.
    const Case cases[] = {
        {0, kGridPocketItems, 1, 105.0f, -1.0f, 1.0f, 1.0f, -51.625f, 54.25f, 7.0f, -14.0f},
        {0, kGridPocketItems, 1, 21.0f, -1.0f, 0.2973f, 0.8125f, 8.75f - 0.2973f * 64.75f, -3.5f + 0.2973f * 64.75f,
         7.0f, -3.5f - 11.375f},
        {1, kGridPocketItems, 1, 120.0f, -1.0f, 1.0f, 1.0f, -60.0f, 80.0f, 18.0f, -8.0f},
        {1, kGridPocketItems, 0, 120.0f, -1.0f, 1.0f, 1.0f, -60.0f, 73.0f, 18.0f, -20.0f},
        {1, kGridLetters, 2, 120.0f, -1.0f, 1.0f, 1.0f, -60.0f, 73.0f, 18.0f, -20.0f},
        {1, kGridLetters, 1, 120.0f, -1.0f, 1.0f, 1.0f, -60.0f, 73.0f, 18.0f, 56.0f - 2.0f - 34.0f},
        {2, kGridPocketItems, 0, 73.5f, 70.0f, 1.0f, 1.0f, -33.25f, 68.25f, 34.125f, -22.75f},
    };
    for (const Case& c : cases) {
        // The column stays 0, so differences between rows of the table with the same shape and
        // size come from the grid and row alone. Shape 1 shows this: pocket row 1 gives body_y -8,
        // pocket row 0 gives -20.
        item_tag t = tag_on(c.grid, 0, c.row);
        item_tag_shape_size(&t, c.shape, c.w, c.h);
        EXPECT_NEAR(t.scale_x, c.sx, 1e-4) << c.shape << "/" << c.row;
        EXPECT_NEAR(t.scale_y, c.sy, 1e-4) << c.shape << "/" << c.row;
        EXPECT_NEAR(t.text_x, c.text_x, 1e-3) << c.shape << "/" << c.row;
        EXPECT_NEAR(t.body_x, c.body_x, 1e-3) << c.shape << "/" << c.row;
        EXPECT_NEAR(t.text_y, c.text_y, 1e-3) << c.shape << "/" << c.row;
        EXPECT_NEAR(t.body_y, c.body_y, 1e-3) << c.shape << "/" << c.row;
    }
}

TEST_F(TagLabelTest, PlainLabelsAndTheirSide) {
    fakes.item_names[0x1000] = "chair";
    item_tag t = tag_on(kGridPocketItems, 0, 0);
    // With a last argument of 1 the label hides the item's name behind "Present"; with 0 the same
    // item shows "chair".
    item_tag_plain_label(&t, 0x1000, 1);
    EXPECT_EQ(line(t.line1), "Present");
    item_tag_plain_label(&t, 0x1000, 0);
    EXPECT_EQ(line(t.line1), "chair");
    // Item 0x2227 takes its text from the player's design at index 3, so the name is written into
    // that record, padded to its 16 bytes.
    std::memcpy(player_current() + kPrDesigns + kDesignBytes * 3, "Stripes         ", 16);
    item_tag_plain_label(&t, 0x2227, 0);
    EXPECT_EQ(line(t.line1), "Stripes");

    // The label hangs right while x + body_x + 64.75 scale_x stays within 146, else it mirrors.
    t.x = -160.0f;
    item_tag_plain_label(&t, 0x1000, 0);
    // The limit below is computed from the body_x of a label hanging right, so the test stops here
    // if the label has already mirrored.
    ASSERT_EQ(t.label_side, 1);
    // Solving x + body_x + 64.75 scale_x = 146 for x gives the last position that still fits. The
    // limit itself counts as fitting, and half a unit more turns the label over.
    const float body_x = t.body_x, limit = 146.0f - body_x - 64.75f * t.scale_x;
    t.x = limit;
    item_tag_plain_label(&t, 0x1000, 0);
    EXPECT_EQ(t.label_side, 1);
    // Composing again on the same tag must rebuild body_x from the text width. If it kept
    // adjusting the earlier value, repeated refreshes would make the label drift or flip.
    EXPECT_FLOAT_EQ(t.body_x, body_x);
    t.x = limit + 0.5f;
    item_tag_plain_label(&t, 0x1000, 0);
    EXPECT_EQ(t.label_side, 2);
    EXPECT_FLOAT_EQ(t.body_x, -body_x);
}

TEST_F(TagLabelTest, LetterLabelsByTheirKind) {
    struct Case {
        const char* name;
        uint8_t label_kind, addressee_kind, sender_kind;
        int32_t tag_kind;
        std::string line3, line1, line2_start;
    };
    // The byte 0xD3 follows "from" directly, and "the" as well in the villager case, where a blank
    // comes after it.
    const std::string from = std::string("from") + '\xD3';
    // The label kind can override the addressee kind. In "home" the addressee kind is 2, as in "to
    // a villager", yet Ann keeps the colour 205, 40, 40 and gets no "the". The fortune case puts
    // "fortune" in line3 and the possessive name in line1.
    const Case cases[] = {
        {"player to player", 0, 0, 0, 2, "Letter to", coloured("Ann", 205, 40, 40),
         from + coloured("Bob", 100, 65, 195)},
        {"to a villager", 0, 2, 0, 4, "Letter to", std::string("the") + '\xD3' + ' ' + coloured("Ann", 60, 150, 65),
         from + coloured("Bob", 100, 65, 195)},
        {"from a villager", 0, 0, 2, 3, "Letter to", coloured("Ann", 205, 40, 40), from + coloured("Bob", 60, 150, 65)},
        {"home", 4, 2, 0, 7, "Letter to", coloured("Ann", 205, 40, 40), from + coloured("home", 60, 50, 155)},
        {"the KPS", 6, 0, 0, 11, "Letter to", coloured("Ann", 205, 40, 40), from + coloured("the KPS", 60, 150, 65)},
        {"the post office", 10, 0, 0, 10, "Letter to", coloured("Ann", 205, 40, 40),
         from + coloured("the post office", 60, 150, 65)},
        {"own sender", 11, 0, 0, 5, "Letter to", coloured("Ann", 205, 40, 40), from + coloured("Bob", 165, 30, 255)},
        {"fortune", 5, 0, 0, 9, "fortune", coloured("Ann", 205, 40, 40) + "'s", from + '\x7F' + 'P'},
        {"a character", 1, 0, 0, 5, "Letter to", coloured("Ann", 205, 40, 40), from + '\x7F' + 'P'},
        {"another character", 9, 0, 0, 8, "Letter to", coloured("Ann", 205, 40, 40), from + '\x7F' + 'P'},
    };
    uint8_t l[kMailLetterBytes];
    for (const Case& c : cases) {
        letter(l, c.label_kind, c.addressee_kind, c.sender_kind);
        item_tag t = tag_on(kGridLetters, 0, 3);
        ASSERT_EQ(item_tag_compose_label_real(&menu.manager, &t, l, 0, 0), 1) << c.name;
        EXPECT_EQ(t.label_kind, c.tag_kind) << c.name;
        EXPECT_EQ(line(t.line3), c.line3) << c.name;
        EXPECT_EQ(line(t.line1), c.line1) << c.name;
        // Only the beginning of line2 is compared. For the last three cases that is "from" and the
        // first two bytes of a colour code, which leaves the sender's name and colour open.
        EXPECT_EQ(line(t.line2).substr(0, c.line2_start.size()), c.line2_start) << c.name;
        EXPECT_NE(t.label_side, 0) << c.name;
    }
    // Off the two special rows a three-line label's body moves up by 8.
    letter(l, 0, 0, 0);
    // Both tags sit on the same cell, so whatever the row adds to the body position is equal and
    // cancels out in the comparison.
    item_tag lower = tag_on(kGridLetters, 0, 3), raised = tag_on(kGridLetters, 0, 3);
    item_tag_compose_label_real(&menu.manager, &lower, l, 0, 0);
    // Turning width_units back into a width, 52.5 + 67.5 u, gives the second tag exactly the first
    // one's size. What remains between the two body_y values is the 8 added for three lines.
    item_tag_shape_size(&raised, 1, lower.width_units * 67.5f + 52.5f, -1.0f);
    EXPECT_NEAR(lower.body_y, raised.body_y + 8.0f, 1e-3);
}

TEST_F(TagLabelTest, CategoryTabAndDesignLabels) {
    // At x = -100 a plain label this short would have room to hang right, so side 2 shows that the
    // grid decides and not the space.
    item_tag t = tag_on(kGridCatalogueTabs, 0, 3, -100.0f);
    // No letter is passed: on tab and design grids the text comes from the cell itself. Row 3
    // gives "Clothing" and row 8 gives "Music".
    ASSERT_EQ(item_tag_compose_label_real(&menu.manager, &t, nullptr, 0, 0), 1);
    EXPECT_EQ(line(t.line1), "Clothing");
    EXPECT_EQ(t.label_side, 2); // always mirrored
    t = tag_on(kGridCatalogueTabs, 0, 8, -100.0f);
    item_tag_compose_label_real(&menu.manager, &t, nullptr, 0, 0);
    EXPECT_EQ(line(t.line1), "Music");

    // Letter storage tabs: the current page shows none, a blank name none, others their name.
    std::vector<uint8_t> block(kLetterStorageBytes, ' ');
    letter_storage_record store{};
    store.block = block.data();
    // Page 2 becomes the current page, since the first entry of the folder order names the page on
    // show.
    store.folder_order[0] = 2;
    menu.overlay.window_data[kSubmenuLetterStorage] = &store;
    std::memcpy(letter_storage_name(block.data(), 5), "Friends     ", 12);
    t = tag_on(kGridStorageTabs, 0, 5, -100.0f);
    ASSERT_EQ(item_tag_compose_label_real(&menu.manager, &t, nullptr, 0, 0), 1);
    EXPECT_EQ(line(t.line1), "Friends");
    EXPECT_EQ(t.label_side, 2);
    // The current page gets a name on purpose. Without one, the result 0 could come from the blank
    // name instead of from the page being current.
    std::memcpy(letter_storage_name(block.data(), 2), "Current     ", 12);
    t = tag_on(kGridStorageTabs, 0, 2);
    EXPECT_EQ(item_tag_compose_label_real(&menu.manager, &t, nullptr, 0, 0), 0);
    t = tag_on(kGridStorageTabs, 0, 6);
    EXPECT_EQ(item_tag_compose_label_real(&menu.manager, &t, nullptr, 0, 0), 0);
    // The store and its block are locals of this test, so the window must not keep a pointer to
    // them after it ends.
    menu.overlay.window_data[kSubmenuLetterStorage] = nullptr;

    // A design cell shows the design's name, none when blank.
    for (int32_t k = 0; k < 8; ++k) player_current()[kPrDesignOrder + k] = static_cast<uint8_t>(k);
    uint8_t* design = player_current() + kPrDesigns + kDesignBytes * 1;
    std::memcpy(design, "Roses           ", 16);
    t = tag_on(kGridDesigns, 1, 0, -100.0f);
    ASSERT_EQ(item_tag_compose_label_real(&menu.manager, &t, nullptr, 0, 0), 1);
    EXPECT_EQ(line(t.line1), "Roses");
    EXPECT_EQ(t.label_side, 2); // the design window's grid is mirrored
    std::memset(design, ' ', 16);
    EXPECT_EQ(item_tag_compose_label_real(&menu.manager, &t, nullptr, 0, 0), 0);
}

// The tag's position alone selects the direction: x = 130 leaves no room on the right and y = -110
// leaves none below. Bit 0 of fit_flags is set for a menu that hangs below.
TEST_F(TagLabelTest, MenusHangFromTheCellInFourWays) {
    struct Case {
        float x, y;
        bool right, below;
    };
    for (const Case c : {Case{0.0f, 0.0f, true, true}, Case{130.0f, 0.0f, false, true},
                         Case{0.0f, -110.0f, true, false}, Case{130.0f, -110.0f, false, false}}) {
        item_tag t = tag_on(kGridPocketItems, 0, 0, c.x, c.y);
        t.menu = 8;
        item_tag_place_at_cell(&t);
        const float u = t.width_units, v = t.height_units, sx = t.scale_x, sy = t.scale_y;
        EXPECT_EQ(t.label_side, c.right ? 1 : 2) << c.x << "," << c.y;
        EXPECT_EQ((t.fit_flags & 1) != 0, c.below) << c.x << "," << c.y;
        // Opposite corners are negatives of each other, for example right-below and left-above.
        // With u = 1 and a scale of 1, right-below gives 6.125 + 0.875 + 61.25 = 68.25.
        const float body_x = c.right ? (c.below ? 6.125f + 0.875f * u : 4.375f - 0.875f * u) + 61.25f * sx
                                     : (c.below ? -4.375f + 0.875f * u : -6.125f - 0.875f * u) - 61.25f * sx;
        // The vertical offset changes only its sign between below and above. With v = 1 and a
        // scale of 1 it is 21.75 + 26.25 - 64.75 = -16.75 below and 16.75 above.
        const float body_y = c.below ? 21.75f + 26.25f * v - 64.75f * sy : -21.75f - 26.25f * v + 64.75f * sy;
        EXPECT_NEAR(t.body_x, body_x, 1e-3) << c.x << "," << c.y;
        EXPECT_NEAR(t.body_y, body_y, 1e-3) << c.x << "," << c.y;
    }
}

TEST_F(TagLabelTest, ATwoEntryMenuOnPocketRowOneGoesAbove) {
    fakes.item_names[0x1000] = "chair";
    for (const int32_t row : {0, 1}) {
        // High enough on the screen that every menu fits below it.
        item_tag label = tag_on(kGridPocketItems, 0, row, -77.0f, 40.0f);
        item_tag_plain_label(&label, 0x1000, 0);
        // Both menu tags start on pocket cell 0, 0 in each pass. The row that matters is therefore
        // the label's, which is the only input that changes between the passes.
        item_tag two = tag_on(kGridPocketItems, 0, 0), four = tag_on(kGridPocketItems, 0, 0);
        two.menu = 8;  // "Grab", "Quit"
        four.menu = 1; // "Grab", "Drop", "Quit"
        item_tag_place_beside_label(&two, &label);
        item_tag_place_beside_label(&four, &label);
        EXPECT_TRUE(four.fit_flags & 1) << row;
        EXPECT_LT(four.body_y, 0.0f) << row;
        // The label's half height is 14 times scale_y, so these two values are the upper and lower
        // edges of its body. The menu attaches 1.75 + 1.75 height_units beyond one of them.
        const float top = label.y + label.body_y + 14.0f * label.scale_y;
        const float bottom = label.y + label.body_y - 14.0f * label.scale_y;
        if (row == 1) { // above, though it fits below
            EXPECT_NEAR(two.y, top - 1.75f - 1.75f * label.height_units, 1e-3);
            EXPECT_GT(two.body_y, 0.0f);
        } else {
            EXPECT_NEAR(two.y, bottom + 1.75f + 1.75f * label.height_units, 1e-3);
            EXPECT_LT(two.body_y, 0.0f);
        }
        // Placing a menu beside a label leaves label_side at 0, unlike placing it at a cell, which
        // picks side 1 or 2.
        EXPECT_EQ(two.label_side, 0);
    }
}

TEST_F(TagLabelTest, MenuColoursFollowTheWindow) {
    // The hand's drawing is replaced by an empty one, so it adds nothing to what the test records.
    menu.overlay.hand_draw = submenu_empty_draw;
    struct Case {
        int32_t kind;
        uint8_t normal[3], highlight[3];
    };
    for (const Case c : {Case{kSubmenuPocket, {140, 150, 190}, {120, 35, 255}},
                         Case{kSubmenuCatalogue, {145, 135, 195}, {135, 20, 225}},
                         Case{kSubmenuMusicList, {115, 110, 70}, {255, 215, 50}}}) {
        submenu_window_state* w = pocket(kGridPocketItems, 0, 0, 25);
        // The kind is set in the returned window state, in the manager and in the window looked up
        // by kind, so they agree whichever of them the colour choice reads.
        w->kind = c.kind;
        menu.manager.current_kind = c.kind;
        menu.window(c.kind)->kind = c.kind;
        tags_->tags[1].open_scale = 1.0f;
        // Row 1 is the chosen entry. "Quit" must therefore appear in the highlight colour while
        // "Yes" keeps the normal one.
        tags_->tags[1].row = 1;
        // Texts pile up over the loop, so without clearing them the size checks would fail from
        // the second window on.
        menu.texts.clear();
        item_tag_draw(&menu.manager, play());
        ASSERT_EQ(menu.texts_of("Throw it out?").size(), 1u) << c.kind;
        const auto yes = menu.texts_of("Yes"), quit = menu.texts_of("Quit");
        ASSERT_EQ(yes.size(), 1u);
        ASSERT_EQ(quit.size(), 1u);
        EXPECT_EQ((std::array<uint8_t, 3>{yes[0].r, yes[0].g, yes[0].b}),
                  (std::array<uint8_t, 3>{c.normal[0], c.normal[1], c.normal[2]}))
            << c.kind;
        EXPECT_EQ((std::array<uint8_t, 3>{quit[0].r, quit[0].g, quit[0].b}),
                  (std::array<uint8_t, 3>{c.highlight[0], c.highlight[1], c.highlight[2]}))
            << c.kind;
        // Text y grows downwards, so the smaller value means that the question stands above its
        // answers.
        EXPECT_LT(menu.texts_of("Throw it out?")[0].y, yes[0].y);
    }
}

// A three-line label draws its first line at the text offset and the others 16 below it, each
// at 0.75: "Letter to", the addressee, the "from" line; a fortune puts the name first.
TEST_F(TagLabelTest, ThreeLineLabelsStartAtTheTextOffset) {
    menu.overlay.hand_draw = submenu_empty_draw;
    // Pocket letters lie two to a row, so column 1, row 1 used below is letter 1 * 2 + 1 = 3.
    uint8_t* l = menu_letter(3);
    for (const uint8_t kind : {uint8_t{0}, uint8_t{5}}) {
        letter(l, kind, 0, 0);
        submenu_window_state* w = pocket(kGridLetters, 1, 1, 0);
        tags_->top = tags_->target = 0;
        menu.manager.current_kind = kSubmenuPocket;
        // The refresh composes tag 0 from the letter under it, so the letter must be written
        // before this call.
        item_tag_refresh_label(&menu.manager);
        item_tag& t = tags_->tags[0];
        ASSERT_NE(t.label_kind, 0) << int(kind);
        t.open_scale = 1.0f;
        menu.texts.clear();
        item_tag_draw(&menu.manager, play());
        ASSERT_EQ(menu.texts.size(), 3u) << int(kind);
        // Tag positions count upwards from the screen's middle and text positions downwards from
        // the top, hence 120 minus the sum. A sum of 20 puts the lines at 100, 116 and 132.
        const float top = 120.0f - (t.y + w->position_y + t.body_y + t.text_y);
        // The drawing order differs from the field order. Normally it is line3, line1, line2,
        // while a fortune swaps the first two and draws line1 before line3.
        const std::string first = kind == 5 ? line(t.line1) : "Letter to";
        const std::string second = kind == 5 ? "fortune" : line(t.line1);
        EXPECT_EQ(menu.texts[0].text, first) << int(kind);
        EXPECT_EQ(menu.texts[1].text, second) << int(kind);
        EXPECT_EQ(menu.texts[2].text, line(t.line2)) << int(kind);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(menu.texts[i].y, top + 16.0f * static_cast<float>(i)) << int(kind) << "/" << i;
            EXPECT_FLOAT_EQ(menu.texts[i].scale, 0.75f) << int(kind) << "/" << i;
        }
    }
}

TEST_F(TagLabelTest, DeliveryLabelsNameTheErrandsVillagers) {
    fakes.item_names[0x1000] = "chair";
    struct Case {
        const char* name;
        int32_t errand;       // 0 none, 1 the slot's own errand, 2 a delivery errand
        int32_t kind;         // the delivery's kind
        int32_t flag_a;       // the current player's event flag of group 0
        uint32_t condition;   // the pocket slot's condition
        std::string to, from; // names on lines 1 and 2; empty: a plain label
    };
    // Three things must meet for a delivery label: an errand or delivery on the slot, the pocket
    // condition 2, and a matching lookup. The last two cases each lack one of them and fall back
    // to the plain item name.
    const Case cases[] = {
        {"the slot's errand", 1, 0, 0, 2, "VE005", "VE007"},
        {"a delivery", 2, 1, 0, 2, "VE005", "VE007"},
        {"a delivery of kind 2", 2, 2, 0, 2, "VE005", "VE007"},
        {"kind 2 with the event flag: from the character", 2, 2, 1, 2, "VE005", "VD008"},
        {"kind 1 with the event flag", 2, 1, 1, 2, "VE005", "VE007"},
        {"an errand item without its errand", 0, 0, 0, 2, "", ""},
        {"the errand's slot holding a plain item", 1, 0, 0, 0, "", ""},
    };
    const std::string from = std::string("from") + '\xD3';
    for (const Case& c : cases) {
        // Errands set up by an earlier case would otherwise still match slot 3 and turn a plain
        // label into a delivery label.
        errand_fixture_clear();
        fill_pockets({});
        fakes.event_flag_a = c.flag_a;
        constexpr int kSlot = 3;
        if (c.errand == 1) errand_fixture_slot(kSlot, 0xE005, 0xE007);
        if (c.errand == 2) errand_fixture_delivery(1, kSlot, 0x1000, c.kind, 0xE005, 0xE007);
        menu_pocket_write(kSlot, 0x1000, c.condition);
        item_tag t = tag_on(kGridPocketItems, kSlot, 0);
        ASSERT_EQ(item_tag_compose_label_real(&menu.manager, &t, nullptr, 0x1000, c.condition), 1) << c.name;
        // An empty name marks a case that expects the plain label, so the checks of the three
        // delivery lines are skipped for it.
        if (c.to.empty()) {
            EXPECT_EQ(t.label_kind, 0) << c.name;
            EXPECT_EQ(line(t.line1), "chair") << c.name;
            continue;
        }
        EXPECT_EQ(t.label_kind, 1) << c.name;
        EXPECT_EQ(line(t.line3), "Delivery for") << c.name;
        const std::string l1 = line(t.line1), l2 = line(t.line2);
        // The addressee in colour 0, the sender after "from" in colour 1.
        EXPECT_EQ(l1.substr(0, 5), std::string("\x7F\x50") + '\xCD' + '\x28' + '\x28') << c.name;
        // The name starts at offset 6, after the two code bytes, three colour bytes and the length
        // byte. In line2 the five bytes of "from" and 0xD3 come first, which makes it offset 11.
        EXPECT_EQ(l1.substr(6, 5), c.to) << c.name;
        EXPECT_EQ(l2.substr(0, from.size() + 5), from + "\x7F\x50" + '\x64' + '\x41' + '\xC3') << c.name;
        EXPECT_EQ(l2.substr(from.size() + 6, 5), c.from) << c.name;
    }
    // The event flag and the errands are shared state, so they are cleared for the tests that run
    // afterwards.
    fakes.event_flag_a = 0;
    errand_fixture_clear();
}

} // namespace
} // namespace orv::game_test
