// The three interfaces an application installs: rendering, system services and files.
#pragma once

#include "console/rmlui/engine/log.h"
#include "console/rmlui/engine/types.h"
#include "console/rmlui/engine/variant.h"

namespace Rml {

// Draws what the engine produces, working through handles the implementation issues. The pure
// virtual calls are the minimum a renderer needs: geometry, textures and the scissor region. The
// others have empty defaults, so a renderer without clip masks, layers, filters or shaders still
// compiles and links.
class RenderInterface {
public:
    RenderInterface();
    virtual ~RenderInterface();
    // Copying is disabled, so code that shares a renderer has to pass it by reference or pointer.
    RenderInterface(const RenderInterface&) = delete;
    RenderInterface& operator=(const RenderInterface&) = delete;

    virtual CompiledGeometryHandle CompileGeometry(Span<const Vertex> vertices, Span<const int> indices) = 0;
    virtual void RenderGeometry(CompiledGeometryHandle geometry, Vector2f translation, TextureHandle texture) = 0;
    virtual void ReleaseGeometry(CompiledGeometryHandle geometry) = 0;
    virtual TextureHandle LoadTexture(Vector2i& texture_dimensions, const String& source) = 0;
    virtual TextureHandle GenerateTexture(Span<const byte> source, Vector2i source_dimensions) = 0;
    virtual void ReleaseTexture(TextureHandle texture) = 0;
    virtual void EnableScissorRegion(bool enable) = 0;
    virtual void SetScissorRegion(Rectanglei region) = 0;
    // From here on overriding is optional. The defaults ignore their arguments, and those that
    // return a handle return 0.
    virtual void EnableClipMask(bool enable);
    virtual void RenderToClipMask(ClipMaskOperation operation, CompiledGeometryHandle geometry, Vector2f translation);
    virtual void SetTransform(const Matrix4f* transform);
    virtual LayerHandle PushLayer();
    virtual void CompositeLayers(LayerHandle source, LayerHandle destination, BlendMode blend_mode,
                                 Span<const CompiledFilterHandle> filters);
    virtual void PopLayer();
    virtual TextureHandle SaveLayerAsTexture();
    virtual CompiledFilterHandle SaveLayerAsMaskImage();
    virtual CompiledFilterHandle CompileFilter(const String& name, const Dictionary& parameters);
    virtual void ReleaseFilter(CompiledFilterHandle filter);
    virtual CompiledShaderHandle CompileShader(const String& name, const Dictionary& parameters);
    virtual void RenderShader(CompiledShaderHandle shader, CompiledGeometryHandle geometry, Vector2f translation,
                              TextureHandle texture);
    virtual void ReleaseShader(CompiledShaderHandle shader);
};

// Everything here has a default, so the class can be used as it stands and overridden one call at
// a time.
class SystemInterface {
public:
    SystemInterface();
    virtual ~SystemInterface();
    virtual double GetElapsedTime();
    // The default copies the input unchanged and returns 0.
    virtual int TranslateString(String& translated, const String& input);
    virtual void JoinPath(String& translated_path, const String& document_path, const String& path);
    virtual bool LogMessage(Log::Type type, const String& message);
    virtual void SetMouseCursor(const String& cursor_name);
    virtual void SetClipboardText(const String& text);
    virtual void GetClipboardText(String& text);
    virtual void ActivateKeyboard(Vector2f caret_position, float line_height);
    virtual void DeactivateKeyboard();
};

// An implementation provides the five pure virtual calls; Length and LoadFile work through them.
// Open must return a zero handle on failure, because LoadFile tests for that before it reads.
class FileInterface {
public:
    FileInterface();
    virtual ~FileInterface();
    virtual FileHandle Open(const String& path) = 0;
    virtual void Close(FileHandle file) = 0;
    virtual size_t Read(void* buffer, size_t size, FileHandle file) = 0;
    virtual bool Seek(FileHandle file, long offset, int origin) = 0;
    virtual size_t Tell(FileHandle file) = 0;
    // The default seeks to the end to learn the size and then restores the previous position, so
    // the handle must support seeking. Override it where the size is known more cheaply.
    virtual size_t Length(FileHandle file);
    virtual bool LoadFile(const String& path, String& out_data);
    // The file's bytes mapped read-only, held while the returned owner lives; null (and `out`
    // untouched) where the file cannot be mapped: callers then read it.
    virtual SharedPtr<const void> MapFile(const String& path, Span<const byte>& out);
};

} // namespace Rml
