// The interface engine's file access through SDL streams, relative to the layer's resource folder.
#pragma once

#include "console/rmlui/engine/interfaces.h"

#include <string>
#include <string_view>

namespace vantor::rmlui {

// "file://" is dropped; relative paths are prefixed with the resource folder (as given).
std::string resolve_resource_path(std::string_view path, std::string_view resource_folder);

class FileInterface_SDL : public Rml::FileInterface {
public:
    ~FileInterface_SDL() override = default;
    Rml::FileHandle Open(const Rml::String& path) override;
    void Close(Rml::FileHandle file) override;
    size_t Read(void* buffer, size_t size, Rml::FileHandle file) override;
    bool Seek(Rml::FileHandle file, long offset, int origin) override;
    size_t Tell(Rml::FileHandle file) override;
    size_t Length(Rml::FileHandle file) override;
    // Mapped where the system maps files (POSIX); empty and missing files are not mapped.
    Rml::SharedPtr<const void> MapFile(const Rml::String& path, Rml::Span<const Rml::byte>& out) override;
};

} // namespace vantor::rmlui
