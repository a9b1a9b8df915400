/*
 * Starts and stops the library and keeps its global state: the interfaces in use, the contexts and
 * the registered effect instancers. Initialise fills in a default system and file interface where
 * the host set none, then registers the style specification and built-in effects; contexts can be
 * created after that. Font loading and style sheet files go through the current file interface,
 * and messages through the current system interface. Shutdown tears down contexts and fonts before
 * it forgets the interfaces. Nothing here takes a lock.
 */
#include "console/rmlui/engine/core.h"

#include <cstdarg>
#include <cstdio>

#include "console/rmlui/engine/font_engine.h"
#include "console/rmlui/engine/form_controls.h"
#include "console/rmlui/engine/render_manager.h"

namespace Rml {

namespace {
// The raw pointers name the interfaces in use, whoever owns them; the default_ members own just
// the fallbacks. There is no fallback for rendering.
struct Globals {
    SystemInterface* system = nullptr;
    RenderInterface* render = nullptr;
    FileInterface* file = nullptr;
    UniquePtr<SystemInterface> default_system;
    UniquePtr<FileInterface> default_file;
    bool initialised = false;
    // The manager comes first in the pair because members are destroyed in reverse order: the
    // context, which points at the manager, goes before it.
    Vector<std::pair<UniquePtr<RenderManager>, UniquePtr<Context>>> contexts;
    // Instancers are borrowed. Clearing or erasing an entry deletes nothing, and a registered
    // instancer must outlive its entry.
    UnorderedMap<String, DecoratorInstancer*> decorators;
    UnorderedMap<String, FilterInstancer*> filters;
};
// Built on first use, so the interface setters work before Initialise.
Globals& G() {
    static Globals g;
    return g;
}

// Wraps C stdio by carrying the FILE pointer in the handle, which makes a failed open a zero
// handle.
class DefaultFileInterface : public FileInterface {
public:
    // Binary mode prevents newline translation, which would make the byte counts differ from the
    // file's on some platforms.
    FileHandle Open(const String& path) override {
        return reinterpret_cast<FileHandle>(std::fopen(path.c_str(), "rb"));
    }
    void Close(FileHandle f) override {
        if (f) std::fclose(reinterpret_cast<FILE*>(f));
    }
    // An item size of 1 makes fread return a byte count, so a short read is reported exactly.
    size_t Read(void* buffer, size_t size, FileHandle f) override {
        return f && buffer ? std::fread(buffer, 1, size, reinterpret_cast<FILE*>(f)) : 0;
    }
    bool Seek(FileHandle f, long offset, int origin) override {
        return f && std::fseek(reinterpret_cast<FILE*>(f), offset, origin) == 0;
    }
    size_t Tell(FileHandle f) override { return f ? size_t(std::ftell(reinterpret_cast<FILE*>(f))) : 0; }
};
} // namespace

// Formats into a fixed buffer: text beyond 2047 characters is cut. Without a system interface, as
// before Initialise with none set, the message is dropped.
void Log::Message(Type type, const char* format, ...) {
    char buf[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (SystemInterface* s = GetSystemInterface()) s->LogMessage(type, buf);
}

void Log::ParseError(const String& filename, int line, const char* format, ...) {
    char buf[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    // The formatted text is passed as an argument, not as the format, so percent signs in it are
    // not interpreted a second time.
    Message(LT_ERROR, "%s:%d: %s", filename.c_str(), line, buf);
}

// Logs and returns false instead of aborting, leaving the reaction to the caller.
bool Assert(const char* message, const char* file, int line) {
    Log::Message(Log::LT_ASSERT, "Assertion failed: %s (%s:%d)", message, file, line);
    return false;
}

bool Initialise() {
    auto& g = G();
    if (g.initialised) return true;
    if (!g.system) {
        g.default_system = MakeUnique<SystemInterface>();
        g.system = g.default_system.get();
    }
    if (!g.file) {
        g.default_file = MakeUnique<DefaultFileInterface>();
        g.file = g.default_file.get();
    }
    StyleSheetSpecification::Initialise();
    RegisterBuiltInEffects();
    g.initialised = true;
    return true;
}

void Shutdown() {
    auto& g = G();
    // Contexts and fonts are torn down while the interface pointers are still set, so their
    // clean-up can still reach them.
    g.contexts.clear();
    font::ReleaseTextures();
    font::ReleaseAll();
    // Drops the host's own instancers along with the built-ins; the host has to register its own
    // again after a restart.
    g.decorators.clear();
    g.filters.clear();
    RegisterBuiltInEffects(); // built-ins stay available after a restart
    g.initialised = false;
    g.render = nullptr;
    // Cleared before the defaults are destroyed below, so the getters cannot return a deleted
    // object. Host interfaces are forgotten too and must be set again.
    g.system = nullptr;
    g.file = nullptr;
    g.default_system.reset();
    g.default_file.reset();
}

String GetVersion() { return "6.0-orvelan"; }

void SetSystemInterface(SystemInterface* s) { G().system = s; }
SystemInterface* GetSystemInterface() { return G().system; }
void SetRenderInterface(RenderInterface* r) { G().render = r; }
RenderInterface* GetRenderInterface() { return G().render; }
void SetFileInterface(FileInterface* f) { G().file = f; }
FileInterface* GetFileInterface() { return G().file; }

Context* CreateContext(const String& name, Vector2i dimensions, RenderInterface* render_interface, TextInputHandler*) {
    auto& g = G();
    if (!g.initialised) {
        Log::Message(Log::LT_ERROR, "Cannot create a context before the library is initialised.");
        return nullptr;
    }
    // Names are unique: a duplicate gives null, not the existing context.
    if (GetContext(name)) {
        Log::Message(Log::LT_WARNING, "A context named '%s' already exists.", name.c_str());
        return nullptr;
    }
    // The choice is made once, here. A later SetRenderInterface does not affect contexts that
    // already exist.
    RenderInterface* ri = render_interface ? render_interface : g.render;
    if (!ri) {
        Log::Message(Log::LT_ERROR, "Cannot create a context without a render interface.");
        return nullptr;
    }
    auto manager = MakeUnique<RenderManager>(ri);
    auto context = MakeUnique<Context>(name, manager.get());
    context->SetDimensions(dimensions);
    // Taken before the move empties the local pointer. Moving the owners does not move the
    // objects, so this pointer and the context's manager pointer stay valid.
    Context* c = context.get();
    g.contexts.emplace_back(std::move(manager), std::move(context));
    return c;
}

bool RemoveContext(const String& name) {
    auto& cs = G().contexts;
    for (auto it = cs.begin(); it != cs.end(); ++it)
        if (it->second->GetName() == name) {
            font::ReleaseTextures();
            // The context must go before its manager. Erasing from the middle move-assigns the
            // following pairs down, which replaces first, the manager, before second; without this
            // reset the old context would briefly outlive its manager.
            it->second.reset();
            cs.erase(it);
            return true;
        }
    return false;
}

Context* GetContext(const String& name) {
    for (auto& [m, c] : G().contexts)
        if (c->GetName() == name) return c.get();
    return nullptr;
}
// Indices follow creation order, and removing a context shifts the later ones down by one.
// Out-of-range indices, negative ones included, give null.
Context* GetContext(int index) {
    auto& cs = G().contexts;
    return index >= 0 && size_t(index) < cs.size() ? cs[size_t(index)].second.get() : nullptr;
}
int GetNumContexts() { return int(G().contexts.size()); }

bool LoadFontFace(const String& file_path, bool fallback_face, Style::FontWeight weight, int face_index) {
    return LoadFontFace(file_path, "", Style::FontStyle::Normal, weight, fallback_face, face_index);
}

bool LoadFontFace(const String& file_path, const String& family, Style::FontStyle style, Style::FontWeight weight,
                  bool fallback_face, int face_index) {
    // A mapped file costs only the pages FreeType reads: an icon font is megabytes, mostly unused.
    font::FaceBytes bytes;
    FileInterface* f = GetFileInterface();
    // A non-null owner means the file was mapped; a null one leads to the plain read below.
    if (f) bytes.owner = f->MapFile(file_path, bytes.bytes);
    if (f && !bytes.owner) {
        auto read = MakeShared<Vector<byte>>();
        if (const FileHandle handle = f->Open(file_path)) {
            read->resize(f->Length(handle));
            // Shrinks to what was really read: if Length says 1000 and Read returns 900, the face
            // gets 900 bytes and no zero tail.
            read->resize(f->Read(read->data(), read->size(), handle));
            f->Close(handle);
        }
        // The span is taken after the last resize, and the shared vector travels with it as owner,
        // keeping the bytes alive.
        bytes = {Span<const byte>(*read), read};
    }
    // Catches a missing file interface, a failed open and an empty file alike.
    if (bytes.bytes.empty()) {
        Log::Message(Log::LT_ERROR, "Failed to load font face from '%s'.", file_path.c_str());
        return false;
    }
    if (!font::LoadFace(bytes, family, style, weight, fallback_face, face_index)) {
        Log::Message(Log::LT_ERROR, "Failed to load font face from '%s'.", file_path.c_str());
        return false;
    }
    return true;
}

bool LoadFontFace(Span<const byte> data, const String& family, Style::FontStyle style, Style::FontWeight weight,
                  bool fallback_face, int face_index) {
    // Copies the data, so the caller may free its buffer after the call.
    auto bytes = std::make_shared<Vector<byte>>(data.begin(), data.end());
    return font::LoadFace({Span<const byte>(*bytes), bytes}, family, style, weight, fallback_face, face_index);
}

void ReleaseTextures(RenderInterface*) {
    font::ReleaseTextures();
    for (auto& [m, c] : G().contexts) m->ReleaseResources();
}
void ReleaseFontResources() { font::ReleaseTextures(); }

SharedPtr<StyleSheetContainer> Factory::InstanceStyleSheetString(const String& string) {
    auto c = MakeShared<StyleSheetContainer>();
    if (!c->LoadStyleSheetContainer(string, "[from string]")) return nullptr;
    return c;
}

// A file that cannot be read is logged here; a parse failure just returns null.
SharedPtr<StyleSheetContainer> Factory::InstanceStyleSheetFile(const String& file_name) {
    String text;
    FileInterface* f = GetFileInterface();
    if (!f || !f->LoadFile(file_name, text)) {
        Log::Message(Log::LT_ERROR, "Failed to load style sheet '%s'.", file_name.c_str());
        return nullptr;
    }
    auto c = MakeShared<StyleSheetContainer>();
    if (!c->LoadStyleSheetContainer(text, file_name)) return nullptr;
    return c;
}

void Factory::ClearStyleSheetCache() {}

// Registering a name again replaces the entry, and a null instancer removes it.
void Factory::RegisterDecoratorInstancer(const String& name, DecoratorInstancer* instancer) {
    if (instancer)
        G().decorators[name] = instancer;
    else
        G().decorators.erase(name);
}
DecoratorInstancer* Factory::GetDecoratorInstancer(const String& name) {
    auto it = G().decorators.find(name);
    return it == G().decorators.end() ? nullptr : it->second;
}
void Factory::RegisterFilterInstancer(const String& name, FilterInstancer* instancer) {
    if (instancer)
        G().filters[name] = instancer;
    else
        G().filters.erase(name);
}
FilterInstancer* Factory::GetFilterInstancer(const String& name) {
    auto it = G().filters.find(name);
    return it == G().filters.end() ? nullptr : it->second;
}

// Tags are compared exactly, in lower case; an unrecognised tag becomes a plain Element, never
// null.
ElementPtr Factory::InstanceElement(Element*, const String&, const String& tag, const XMLAttributes&) {
    if (tag == "#text") return MakeUnique<ElementText>();
    if (tag == "input") return MakeUnique<ElementFormControlInput>(tag);
    if (tag == "textarea") return MakeUnique<ElementFormControlTextArea>(tag);
    if (tag == "select") return MakeUnique<ElementFormControlSelect>(tag);
    if (tag == "progress") return MakeUnique<ElementProgress>(tag);
    if (tag == "img") return MakeUnique<ElementImage>(tag);
    return MakeUnique<Element>(tag);
}

} // namespace Rml
