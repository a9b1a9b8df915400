// Fuzzes the markup parser together with style, layout and rendering of what it builds.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Rml::Context* context = orv_fuzz::FuzzContext();
    const std::string rml(reinterpret_cast<const char*>(data), size);
    Rml::ElementDocument* doc = context->LoadDocumentFromMemory(rml);
    if (doc) {
        doc->Show();
        context->Update();
        context->Render();
        if (Rml::Element* first = doc->GetFirstChild()) first->SetInnerRML(rml);
        context->Update();
        context->Render();
        doc->Close();
    }
    context->Update();
    return 0;
}
