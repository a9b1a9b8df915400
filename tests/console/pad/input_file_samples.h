// A complete "input.json" of every section, shared by the pad file tests and the input-file
// fuzz target.
#pragma once

namespace vantor::pad {

// Covers optional parts both present and absent: a binding set to null, a controller without
// bindings or settings, empty keyboard entries, and ports in the states controller, auto and none.
// The first controller's serial is "ab:cd" while its port entry says "abcd", so keep both
// spellings when editing the sample.
inline constexpr const char* kFullFile = R"({
  "$version": 1,
  "controllers": [
    {
      "bindings": {"vantor.pad.a": {"button": "east", "type": "gamepad_button"}, "vantor.pad.b": null},
      "identity": {"guid": "03000000aaaa0000bbbb000000000000", "name": "Pad", "pid": "BBBB", "serial": "ab:cd", "vid": "AAAA"},
      "settings": {"rumbleIntensityLow": 0.25, "wpadExtension": "classic"}
    },
    {"identity": {"guid": "03000000cccc0000dddd000000000000", "name": "Other", "pid": "DDDD", "vid": "CCCC", "port": 2}}
  ],
  "device": {"rumbleIntensityHigh": 0.25, "rumbleIntensityLow": 1.0},
  "keyboard": [
    {"bindings": {"vantor.pad.a": [{"key": "a", "type": "key"}, {"button": "left", "type": "mouse_button"}]}},
    {}, {}, {}
  ],
  "ports": [
    {"state": "controller", "guid": "03000000aaaa0000bbbb000000000000", "vid": "AAAA", "pid": "BBBB", "serial": "abcd", "name": "Pad"},
    {"state": "auto"}, {"state": "none"}, {"state": "none"}
  ]
})";

} // namespace vantor::pad
