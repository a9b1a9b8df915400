/*
 * Turns a text script of one step per line into a list of timed steps and plays it back as
 * controller records, one per call. parse checks the words of each line and appends to steps_; a
 * short form such as press becomes several steps. frame works on the step at at_, with elapsed_
 * counting the frames spent in it, and reaches the game through the hooks in Game. Steps that take
 * no time run within the same call until one gives the frame's pad. A timeout, or a key or text
 * that fails, ends the script and asks the game to quit.
 */
#include "port/main/pad_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace hmts {

namespace {

// In frames: ten minutes at 60 frames a second, for a wait or walk written without "within F".
constexpr uint32_t kDefaultLimit = 36000;

struct ButtonName {
    std::string_view name;
    uint16_t bit;
};
// Names are matched exactly, capitals included, and their bits are ORed together: A with START
// gives 0x0100 | 0x1000 = 0x1100.
constexpr ButtonName kButtons[] = {
    {"A", 0x0100}, {"B", 0x0200}, {"X", 0x0400},  {"Y", 0x0800},    {"Z", 0x0010},    {"START", 0x1000},
    {"L", 0x0040}, {"R", 0x0020}, {"UP", 0x0008}, {"DOWN", 0x0004}, {"LEFT", 0x0001}, {"RIGHT", 0x0002},
};

// The words are views into line and live no longer than the script text, so steps that keep one
// copy it into a string. Runs of blanks give no empty words, which is why parse may read w[0][0].
std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// True only when the whole word is a number within lo..hi: "12x" and "+5" both fail. out can be
// written even when the range check fails, so callers use it after a true result alone.
bool number(std::string_view s, int64_t lo, int64_t hi, int64_t& out) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= lo && out <= hi;
}

bool button(std::string_view s, uint16_t& bits) {
    for (const ButtonName& b : kButtons)
        if (b.name == s) {
            bits |= b.bit;
            return true;
        }
    return false;
}

// A picture's name becomes a file name: letters, digits, '-' and '_' only.
bool picture_name(std::string_view s) {
    for (const char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return !s.empty();
}

PADStatusRecord status(uint16_t buttons, int8_t x, int8_t y) {
    PADStatusRecord s{};
    s.buttons = buttons;
    s.stick_x = x;
    s.stick_y = y;
    return s;
}

} // namespace

// On failure error names the line, and out keeps the steps of the lines before it: it is then a
// partial script.
bool PadScript::parse(std::string_view text, PadScript& out, std::string& error) {
    out = PadScript{};
    uint32_t line_number = 0;
    while (!text.empty()) {
        const size_t eol = text.find('\n');
        std::string_view line = text.substr(0, eol);
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const auto bad = [&](const std::string& why) {
            error = "line " + std::to_string(line_number) + ": " + why;
            return false;
        };
        std::vector<std::string_view> w = words(line);
        if (w.empty() || w[0][0] == '#') continue;
        Step s{};
        s.line = line_number;
        int64_t n = 0;
        // "until scene|state|menu|action M [within F]" at w[i]: fills the condition and the limit.
        const auto until = [&](size_t i) {
            // The exact word count is checked first, which makes the reads of w[i] to w[i + 3]
            // below valid and refuses trailing words.
            if (w.size() != i + 2 && w.size() != i + 4) return false;
            int64_t lo = -1, hi = 255;
            if (w[i] == "scene") {
                s.condition = Condition::scene;
            } else if (w[i] == "state") {
                s.condition = Condition::state;
            } else if (w[i] == "menu") {
                s.condition = Condition::menu;
                lo = 0;
                hi = 1;
            } else if (w[i] == "action") {
                s.condition = Condition::action;
                lo = 0;
                hi = 120;
            } else if (w[i] == "interface") {
                s.condition = Condition::interface;
                lo = 0;
                hi = 1;
            } else {
                return false;
            }
            if (!number(w[i + 1], lo, hi, n)) return false;
            s.value = static_cast<int32_t>(n);
            s.frames = kDefaultLimit;
            if (w.size() == i + 4) {
                if (w[i + 2] != "within" || !number(w[i + 3], 1, 10000000, n)) return false;
                s.frames = static_cast<uint32_t>(n);
            }
            return true;
        };
        if (w[0] == "wait" && w.size() == 3 && w[1] == "frames") {
            if (!number(w[2], 0, 10000000, n)) return bad("bad frame count");
            s.kind = Step::Kind::wait_frames;
            s.frames = static_cast<uint32_t>(n);
        } else if (w[0] == "wait") {
            s.kind = Step::Kind::wait_until;
            if (!until(1))
                return bad("expected \"wait scene|state|menu|action|interface N [within F]\" or \"wait frames N\"");
        } else if (w[0] == "hold" && w.size() >= 2 && w[1] == "keys") {
            // Every key down, N frames, every key up, 2 frames.
            if (w.size() < 4 || !number(w.back(), 1, 10000000, n)) return bad("expected \"hold keys NAME... N\"");
            // "hold keys UP DOWN 10" gives six steps: two keys down, a wait of 10, two keys up and
            // a wait of 2, which the end of the loop appends. The key names are first judged by
            // the key hook during play.
            for (size_t i = 2; i + 1 < w.size(); ++i) {
                Step down{Step::Kind::key, line_number};
                down.text = std::string(w[i]);
                down.value = 1;
                out.steps_.push_back(down);
            }
            s = Step{Step::Kind::wait_frames, line_number};
            s.frames = static_cast<uint32_t>(n);
            out.steps_.push_back(s);
            for (size_t i = 2; i + 1 < w.size(); ++i) {
                Step up{Step::Kind::key, line_number};
                up.text = std::string(w[i]);
                out.steps_.push_back(up);
            }
            s = Step{Step::Kind::wait_frames, line_number};
            s.frames = 2;
        } else if (w[0] == "hold" && w.size() >= 3) {
            s.kind = Step::Kind::hold;
            for (size_t i = 1; i + 1 < w.size(); ++i)
                if (!button(w[i], s.buttons)) return bad("unknown button \"" + std::string(w[i]) + "\"");
            if (!number(w.back(), 1, 10000000, n)) return bad("bad frame count");
            s.frames = static_cast<uint32_t>(n);
        } else if (w[0] == "stick" && w.size() >= 4) {
            s.kind = Step::Kind::hold;
            int64_t x = 0, y = 0;
            if (!number(w[1], -127, 127, x) || !number(w[2], -127, 127, y))
                return bad("the stick goes from -127 to 127");
            if (!number(w[3], 1, 10000000, n)) return bad("bad frame count");
            for (size_t i = 4; i < w.size(); ++i)
                if (!button(w[i], s.buttons)) return bad("unknown button \"" + std::string(w[i]) + "\"");
            s.stick_x = static_cast<int8_t>(x);
            s.stick_y = static_cast<int8_t>(y);
            s.frames = static_cast<uint32_t>(n);
        } else if (w[0] == "press" && w.size() >= 2) {
            s.kind = Step::Kind::hold;
            for (size_t i = 1; i < w.size(); ++i)
                if (!button(w[i], s.buttons)) return bad("unknown button \"" + std::string(w[i]) + "\"");
            // Two frames down and two with nothing pressed, so that two press lines in a row are
            // seen as separate presses.
            s.frames = 2;
            out.steps_.push_back(s);
            s = Step{Step::Kind::wait_frames, line_number};
            s.frames = 2;
        } else if (w[0] == "repeat" && w.size() >= 7 && w[1] == "press") {
            s.kind = Step::Kind::repeat_press;
            size_t i = 2;
            // Stops at "every"; i == 2 afterwards means no button was named. In "repeat press A
            // every 30 until scene 5 within 600" i ends at 3, the period is w[4] and the condition
            // starts at w[6].
            for (; i < w.size() && w[i] != "every"; ++i)
                if (!button(w[i], s.buttons)) return bad("unknown button \"" + std::string(w[i]) + "\"");
            // The size test stands before the reads of w[i + 1] and w[i + 2]. A period of at least
            // 4 leaves two released frames after the two pressed ones.
            if (i == 2 || i + 3 >= w.size() || !number(w[i + 1], 4, 100000, n) || w[i + 2] != "until")
                return bad(
                    "expected \"repeat press BUTTONS every N until scene|state|menu|action|interface M [within F]\"");
            // Taken before until runs, which reuses n for its own numbers.
            s.period = static_cast<uint32_t>(n);
            if (!until(i + 3)) return bad("expected \"until scene|state|menu|action|interface M [within F]\"");
        } else if (w[0] == "walk" && w.size() >= 3 && w[1] == "to" && w[2] == "villager") {
            // This form is tested before "walk to X Z", which would take "villager" for a
            // coordinate and refuse it.
            s.kind = Step::Kind::walk_to_villager;
            s.frames = kDefaultLimit;
            if (w.size() != 3 && (w.size() != 5 || w[3] != "within" || !number(w[4], 1, 10000000, n)))
                return bad("expected \"walk to villager [within F]\"");
            if (w.size() == 5) s.frames = static_cast<uint32_t>(n);
        } else if (w[0] == "walk" && w.size() >= 4 && w[1] == "to") {
            s.kind = Step::Kind::walk_to;
            int64_t x = 0, z = 0;
            s.frames = kDefaultLimit;
            if (!number(w[2], -100000, 100000, x) || !number(w[3], -100000, 100000, z) ||
                (w.size() != 4 && (w.size() != 6 || w[4] != "within" || !number(w[5], 1, 10000000, n))))
                return bad("expected \"walk to X Z [within F]\"");
            if (w.size() == 6) s.frames = static_cast<uint32_t>(n);
            s.x = static_cast<float>(x);
            s.z = static_cast<float>(z);
        } else if (w[0] == "key") {
            // Down, 2 frames, up, 2 frames.
            if (w.size() != 2) return bad("expected \"key NAME\"");
            s.kind = Step::Kind::key;
            s.text = std::string(w[1]);
            s.value = 1;
            out.steps_.push_back(s);
            s = Step{Step::Kind::wait_frames, line_number};
            s.frames = 2;
            out.steps_.push_back(s);
            s = Step{Step::Kind::key, line_number};
            s.text = std::string(w[1]);
            out.steps_.push_back(s);
            s = Step{Step::Kind::wait_frames, line_number};
            s.frames = 2;
        } else if (w[0] == "type") {
            if (w.size() < 2) return bad("expected \"type TEXT\"");
            s.kind = Step::Kind::type;
            // Taken from the line, not from the words, so that blanks inside the text survive; the
            // 5 is the word and one blank after it.
            s.text = std::string(line.substr(line.find("type") + 5));
            out.steps_.push_back(s);
            s = Step{Step::Kind::wait_frames, line_number};
            // s is already the wait here, so the length is read from the step just pushed: "type
            // abc" waits 3 + 2 = 5 frames.
            s.frames = static_cast<uint32_t>(out.steps_.back().text.size() + 2);
        } else if (w[0] == "log" && w.size() >= 2) {
            s.kind = Step::Kind::log;
            s.text = std::string(line.substr(line.find("log") + 4));
        } else if (w[0] == "capture") {
            s.kind = Step::Kind::capture;
            if (w.size() != 2 || !picture_name(w[1]))
                return bad("expected \"capture NAME\" (letters, digits, - and _)");
            s.text = std::string(w[1]);
        } else if (w[0] == "window") {
            s.kind = Step::Kind::window;
            int64_t width = 0, height = 0;
            if (w.size() != 3 || !number(w[1], 320, 16384, width) || !number(w[2], 240, 16384, height))
                return bad("expected \"window W H\" (320 to 16384 by 240 to 16384)");
            // The window size travels in the fields a walk uses for its target; whole numbers up
            // to 16384 are exact in a float.
            s.x = static_cast<float>(width);
            s.z = static_cast<float>(height);
        } else if (w[0] == "quit" && w.size() == 1) {
            s.kind = Step::Kind::quit;
        } else {
            return bad("unknown step \"" + std::string(line) + "\"");
        }
        out.steps_.push_back(s);
    }
    return true;
}

// Helps a player who is held up on the way to a villager: after staying within kWalkHeld of a
// noted place for kWalkHeldFrames calls, the stick is turned sideways for kWalkAsideFrames.
// walk_from_x_ and walk_from_z_ are that place and walk_counted_ the calls since it was noted;
// setting the count to 0 makes the same call note the place afresh. x and y come in with the
// direct way and change only during a step aside.
void PadScript::walk_aside(const Game& game, float px, float pz, float to_x, float to_z, int8_t* x, int8_t* y) {
    if (elapsed_ == 0) {
        walk_counted_ = walk_aside_ = 0;
        walk_side_ = 1.0f;
    }
    const float moved = std::hypot(px - walk_from_x_, pz - walk_from_z_);
    if (walk_aside_ > 0) {
        if (--walk_aside_ == 0) {
            // A step aside the player could not take either: the next goes to the other side.
            if (moved < kWalkHeld) walk_side_ = -walk_side_;
            walk_counted_ = 0;
        }
    } else if (walk_counted_ == 0 || moved >= kWalkHeld) {
        walk_counted_ = 0;
    } else if (walk_counted_ >= kWalkHeldFrames) {
        // Clearing the count as well notes the place again below, so the step aside is measured
        // from its own start.
        walk_aside_ = kWalkAsideFrames;
        walk_counted_ = 0;
    }
    if (walk_counted_++ == 0) {
        walk_from_x_ = px;
        walk_from_z_ = pz;
    }
    if (walk_aside_ == 0) return;
    // A place beside the player, square to the way to the villager.
    const float dx = to_x - px, dz = to_z - pz, d = std::max(std::hypot(dx, dz), 1.0f);
    // Turns the direction of the way by a quarter circle and goes 100 units along it: player at
    // (0, 0), target at (200, 0) and walk_side_ 1 give (0, 100), and -1 gives (0, -100). The floor
    // of 1 on d keeps the division valid when both places coincide.
    const float aside_x = px - dz / d * 100.0f * walk_side_, aside_z = pz + dx / d * 100.0f * walk_side_;
    // Separate outputs, so that x and y keep the direct way when steer returns false.
    int8_t ax = 0, ay = 0;
    if (game.steer(aside_x, aside_z, 0.0f, &ax, &ay)) {
        *x = ax;
        *y = ay;
    }
}

// Returns the pad for one game frame, and an empty record once the steps are used up. The continue
// statements inside the switch go on with the while loop, so the next step starts in this very
// frame and two holds in a row leave no gap. report, quit and holds are called without a test and
// must be set; the other hooks are tested first.
PADStatusRecord PadScript::frame(const Game& game) {
    while (!done()) {
        const Step& s = steps_[at_];
        const auto next = [&] {
            ++at_;
            elapsed_ = 0;
        };
        const auto timed_out = [&] {
            std::string what;
            if (s.kind == Step::Kind::walk_to)
                what = "the player did not reach (" + std::to_string(static_cast<int>(s.x)) + ", " +
                       std::to_string(static_cast<int>(s.z)) + ")";
            else if (s.kind == Step::Kind::walk_to_villager)
                what = "the player did not reach a villager";
            else
                what = (s.condition == Condition::scene       ? "scene "
                        : s.condition == Condition::state     ? "state "
                        : s.condition == Condition::menu      ? "menu "
                        : s.condition == Condition::interface ? "interface "
                                                              : "action ") +
                       std::to_string(s.value) + " did not come";
            // The message is built from the step before at_ moves past the last one, which stops
            // the script. true marks a failed run, where the quit step passes false.
            game.report("line " + std::to_string(s.line) + " timed out: " + what + " in " + std::to_string(s.frames) +
                        " frames");
            at_ = steps_.size();
            game.quit(true);
        };
        switch (s.kind) {
        case Step::Kind::log:
            game.report(s.text);
            next();
            continue;
        case Step::Kind::capture:
            if (game.capture) game.capture(s.text);
            next();
            continue;
        case Step::Kind::window:
            if (game.window) game.window(static_cast<int32_t>(s.x), static_cast<int32_t>(s.z));
            next();
            continue;
        case Step::Kind::key:
            // A missing hook counts as a failure here, while capture and window steps without
            // theirs are just passed over.
            if (!game.key || !game.key(s.text, s.value != 0)) {
                game.report("line " + std::to_string(s.line) + ": no key is named \"" + s.text + "\"");
                at_ = steps_.size();
                game.quit(true);
                return {};
            }
            next();
            continue;
        case Step::Kind::type:
            if (!game.type || !game.type(s.text)) {
                game.report("line " + std::to_string(s.line) + ": the text could not be typed");
                at_ = steps_.size();
                game.quit(true);
                return {};
            }
            next();
            continue;
        case Step::Kind::quit:
            // Steps on first, so a later call does not ask to quit again.
            next();
            game.quit(false);
            return {};
        case Step::Kind::wait_frames:
            if (elapsed_ >= s.frames) {
                next();
                continue;
            }
            ++elapsed_;
            return {};
        case Step::Kind::hold:
            if (elapsed_ >= s.frames) {
                next();
                continue;
            }
            ++elapsed_;
            return status(s.buttons, s.stick_x, s.stick_y);
        case Step::Kind::walk_to:
        case Step::Kind::walk_to_villager: {
            int8_t x = 0, y = 0;
            const int32_t scene = game.scene ? game.scene() : -1;
            // Remembers where the walk began: a change to another scene ends the step as done.
            if (elapsed_ == 0) walk_scene_ = scene;
            float to_x = s.x, to_z = s.z, reach = kPlaceReach;
            bool waiting = false;
            if (s.kind == Step::Kind::walk_to_villager) {
                // Without a villager in the field the walk waits for one.
                waiting = !game.villager || !game.villager(&to_x, &to_z);
                reach = kVillagerReach;
            }
            // steer returning false is taken as having arrived. While no villager is found steer
            // is not asked, so the step goes on with the stick at rest and its frames still count
            // towards the limit.
            if (scene != walk_scene_ || (!waiting && (!game.steer || !game.steer(to_x, to_z, reach, &x, &y)))) {
                next();
                continue;
            }
            float px = 0.0f, pz = 0.0f;
            if (s.kind == Step::Kind::walk_to_villager && !waiting && game.player && game.player(&px, &pz))
                walk_aside(game, px, pz, to_x, to_z, &x, &y);
            if (elapsed_++ >= s.frames) {
                timed_out();
                return {};
            }
            return status(0, x, y);
        }
        case Step::Kind::wait_until:
        case Step::Kind::repeat_press: {
            // Asked before the limit and before a press: a condition that already holds sends
            // nothing, and one that comes true just as the limit is reached still passes.
            if (game.holds(s.condition, s.value)) {
                next();
                continue;
            }
            if (elapsed_ >= s.frames) {
                timed_out();
                return {};
            }
            const uint32_t phase = elapsed_++;
            if (s.kind == Step::Kind::wait_until) return {};
            // With a period of 30 the buttons are down at frames 0, 1, 30, 31, 60 and so on, and
            // released between.
            return status(phase % s.period < 2 ? s.buttons : 0, 0, 0);
        }
        }
    }
    return {};
}

} // namespace hmts
