/*
 * Supplies the default behaviour behind the three application interfaces, so that a host overrides
 * just what it needs. The optional rendering calls do nothing or return a zero handle. The system
 * defaults cover a clock, path joining and logging to stderr, while cursor, clipboard and keyboard
 * calls have no effect. The file helpers are built on the pure virtual Open, Read, Seek, Tell and
 * Close that a host must provide.
 */
#include "console/rmlui/engine/interfaces.h"

#include <chrono>
#include <cstdio>

namespace Rml {

RenderInterface::RenderInterface() = default;
RenderInterface::~RenderInterface() = default;
void RenderInterface::EnableClipMask(bool) {}
void RenderInterface::RenderToClipMask(ClipMaskOperation, CompiledGeometryHandle, Vector2f) {}
void RenderInterface::SetTransform(const Matrix4f*) {}
LayerHandle RenderInterface::PushLayer() { return 0; }
void RenderInterface::CompositeLayers(LayerHandle, LayerHandle, BlendMode, Span<const CompiledFilterHandle>) {}
void RenderInterface::PopLayer() {}
TextureHandle RenderInterface::SaveLayerAsTexture() { return 0; }
CompiledFilterHandle RenderInterface::SaveLayerAsMaskImage() { return 0; }
CompiledFilterHandle RenderInterface::CompileFilter(const String&, const Dictionary&) { return 0; }
void RenderInterface::ReleaseFilter(CompiledFilterHandle) {}
CompiledShaderHandle RenderInterface::CompileShader(const String&, const Dictionary&) { return 0; }
void RenderInterface::RenderShader(CompiledShaderHandle, CompiledGeometryHandle, Vector2f, TextureHandle) {}
void RenderInterface::ReleaseShader(CompiledShaderHandle) {}

SystemInterface::SystemInterface() = default;
SystemInterface::~SystemInterface() = default;
double SystemInterface::GetElapsedTime() {
    // The start time is captured by the first call, so that call returns about zero and later ones
    // count seconds from it. The steady clock keeps the result from going backwards when the
    // system time changes.
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
int SystemInterface::TranslateString(String& translated, const String& input) {
    translated = input;
    return 0;
}
void SystemInterface::JoinPath(String& translated_path, const String& document_path, const String& path) {
    // Absolute paths and URLs are kept; relative ones are taken from the document's folder.
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find("://") != String::npos ||
        (path.size() > 2 && path[1] == ':' && (path[2] == '/' || path[2] == '\\'))) {
        translated_path = path;
        return;
    }
    String folder = document_path;
    const size_t slash = folder.find_last_of("/\\");
    folder = slash == String::npos ? String() : folder.substr(0, slash + 1);
    String rel = path;
    // Each leading "../" removes one folder: "ui/menu/main.rml" with "../img/a.png" gives folder
    // "ui/menu/", then "ui/", and the result "ui/img/a.png". Once the folder is empty, leftover
    // "../" parts stay in the path.
    while (rel.rfind("../", 0) == 0 && !folder.empty()) {
        // Drops the trailing slash first; otherwise the search would find it again and the folder
        // would never get shorter.
        folder.pop_back();
        const size_t s = folder.find_last_of("/\\");
        folder = s == String::npos ? String() : folder.substr(0, s + 1);
        rel = rel.substr(3);
    }
    translated_path = folder + rel;
}
bool SystemInterface::LogMessage(Log::Type type, const String& message) {
    // Indexed by the log type, so the names must follow the order of Log::Type and grow with it.
    static const char* const kNames[] = {"", "error", "assert", "warning", "info", "debug"};
    std::fprintf(stderr, "[rml %s] %s\n", type < Log::LT_MAX ? kNames[type] : "", message.c_str());
    return true;
}
void SystemInterface::SetMouseCursor(const String&) {}
void SystemInterface::SetClipboardText(const String&) {}
void SystemInterface::GetClipboardText(String& text) { text.clear(); }
void SystemInterface::ActivateKeyboard(Vector2f, float) {}
void SystemInterface::DeactivateKeyboard() {}

FileInterface::FileInterface() = default;
FileInterface::~FileInterface() = default;
size_t FileInterface::Length(FileHandle file) {
    const size_t pos = Tell(file);
    Seek(file, 0, SEEK_END);
    const size_t len = Tell(file);
    Seek(file, long(pos), SEEK_SET);
    return len;
}
SharedPtr<const void> FileInterface::MapFile(const String&, Span<const byte>&) { return nullptr; }
bool FileInterface::LoadFile(const String& path, String& out_data) {
    const FileHandle handle = Open(path);
    if (!handle) return false;
    const size_t length = Length(handle);
    out_data.resize(length);
    const size_t read = Read(out_data.data(), length, handle);
    // A short read trims the string to the bytes received and still counts as success; a failed
    // open leaves out_data untouched.
    out_data.resize(read);
    Close(handle);
    return true;
}

} // namespace Rml
