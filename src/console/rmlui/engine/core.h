// Library entry points: start-up, interfaces, contexts, fonts and the factory.
#pragma once

#include "console/rmlui/engine/context.h"
#include "console/rmlui/engine/decorator.h"
#include "console/rmlui/engine/interfaces.h"
#include "console/rmlui/engine/style_sheet.h"

namespace Rml {

// Set custom interfaces first. System and file have defaults, but a render interface must be
// supplied by the time a context is created, here or through CreateContext. Repeated calls return
// true without doing anything.
bool Initialise();
// Destroys all contexts, so Context pointers held by the caller become invalid.
void Shutdown();
String GetVersion();

void SetSystemInterface(SystemInterface* system_interface);
SystemInterface* GetSystemInterface();
void SetRenderInterface(RenderInterface* render_interface);
RenderInterface* GetRenderInterface();
void SetFileInterface(FileInterface* file_interface);
FileInterface* GetFileInterface();

class TextInputHandler;
// The library owns the returned context until RemoveContext or Shutdown. Check for null, which is
// returned on bad set-up or a name already in use.
Context* CreateContext(const String& name, Vector2i dimensions, RenderInterface* render_interface = nullptr,
                       TextInputHandler* text_input_handler = nullptr);
bool RemoveContext(const String& name);
Context* GetContext(const String& name);
// Do not keep an index across RemoveContext; look the context up again.
Context* GetContext(int index);
int GetNumContexts();

// Mind the argument order: fallback_face comes before weight here but after it in the overloads
// that take a family.
bool LoadFontFace(const String& file_path, bool fallback_face = false,
                  Style::FontWeight weight = Style::FontWeight::Auto, int face_index = 0);
// A font file registered under a family name of the caller's choosing.
bool LoadFontFace(const String& file_path, const String& family, Style::FontStyle style,
                  Style::FontWeight weight = Style::FontWeight::Auto, bool fallback_face = false, int face_index = 0);
bool LoadFontFace(Span<const byte> data, const String& family, Style::FontStyle style,
                  Style::FontWeight weight = Style::FontWeight::Auto, bool fallback_face = false, int face_index = 0);

void ReleaseTextures(RenderInterface* render_interface = nullptr);
void ReleaseFontResources();

// Registrations are global, shared by all contexts. Decorators and filters have separate tables,
// so the same name can appear in both.
class Factory {
public:
    static SharedPtr<StyleSheetContainer> InstanceStyleSheetString(const String& string);
    static SharedPtr<StyleSheetContainer> InstanceStyleSheetFile(const String& file_name);
    static void ClearStyleSheetCache();
    // Use a lower-case name: the style parser lower-cases function names before looking them up.
    static void RegisterDecoratorInstancer(const String& name, DecoratorInstancer* instancer);
    static DecoratorInstancer* GetDecoratorInstancer(const String& name);
    static void RegisterFilterInstancer(const String& name, FilterInstancer* instancer);
    static FilterInstancer* GetFilterInstancer(const String& name);
    static void RegisterEventListenerInstancer(void*) {}
    // Creates an element for a tag (form controls and replaced elements get their own classes).
    static ElementPtr InstanceElement(Element* parent, const String& instancer, const String& tag,
                                      const XMLAttributes& attributes);
};

} // namespace Rml
