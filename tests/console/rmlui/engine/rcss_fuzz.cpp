// Fuzzes the style sheet parser and the cascade, var() substitution and animation of the result.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Rml::Context* context = orv_fuzz::FuzzContext();
    const std::string rcss(reinterpret_cast<const char*>(data), size);
    static const char* kBody = "<body id='b' class='a'><div class='x' id='d' open=''><p>text <span>more</span></p>"
                               "<input type='text' value='v'/></div><div style='position:absolute'>abs</div></body>";
    Rml::ElementDocument* doc = context->LoadDocumentFromMemory(kBody);
    if (auto sheet = Rml::Factory::InstanceStyleSheetString(rcss)) doc->SetStyleSheetContainer(sheet);
    // The same text as an inline declaration list.
    if (Rml::Element* d = doc->GetElementById("d")) {
        d->SetAttribute("style", rcss);
        const size_t colon = rcss.find(':');
        if (colon != std::string::npos) d->SetProperty(rcss.substr(0, colon), rcss.substr(colon + 1));
    }
    doc->Show();
    for (int i = 0; i < 3; ++i) {
        context->Update();
        context->Render();
        if (Rml::Element* d = doc->GetElementById("d")) d->RemoveAttribute("open");
    }
    doc->Close();
    context->Update();
    return 0;
}
