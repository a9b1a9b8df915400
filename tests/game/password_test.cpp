// Secret codes: making and reading back every kind, typing errors, the code in a letter, the
// checks and item rules, and the villagers' answers to code letters.
#include "assets/data_file.h"
#include "support/game/game_data_file.h"
#include "support/game/game_harness.h"

#include "game/native_fields.h"

#include "game/common_block.h"
#include "game/m_goods.h"
#include "game/m_house.h"
#include "game/m_mail.h"
#include "game/m_npc_memory.h"
#include "game/m_npc_record.h"
#include "game/m_password.h"
#include "game/m_post_office.h"
#include "game/player_records.h"
#include "game/svc_messages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace orv::game_test;

const uint8_t* bytes(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

// The fields a code of these inputs unpacks to, by the packing rules.
PasswordFields expected(int kind, int value, const uint8_t* name, const uint8_t* town, uint16_t item, int flag,
                        int number) {
    PasswordFields f{};
    f.kind = static_cast<uint8_t>(kind);
    f.item = item;
    std::memcpy(f.name, name, 8);
    std::memcpy(f.town, town, 8);
    f.flag = f.number = 255;
    switch (kind) {
    case 1:
        f.sub_kind = 0;
        f.flag = static_cast<uint8_t>(flag);
        f.number = static_cast<uint8_t>(number);
        break;
    case 2:
        f.sub_kind = static_cast<uint8_t>(value);
        f.flag = static_cast<uint8_t>(flag);
        f.number = static_cast<uint8_t>(number);
        break;
    case 3: f.sub_kind = static_cast<uint8_t>(value); break;
    default: f.sub_kind = 1; break;
    }
    uint32_t sum = f.number + item;
    for (int i = 0; i < 8; i++) sum += name[i] + town[i];
    f.check = static_cast<uint8_t>(sum & 3);
    return f;
}

TEST(Password, MakeReadUnpackRoundTripForEveryKind) {
    std::mt19937 rng(12345);
    for (int kind = 0; kind <= 5; kind++) {
        for (int round = 0; round < 300; round++) {
            uint8_t name[8], town[8];
            for (int i = 0; i < 8; i++) {
                name[i] = static_cast<uint8_t>(rng());
                town[i] = static_cast<uint8_t>(rng());
            }
            const uint16_t item = static_cast<uint16_t>(rng());
            const int flag = rng() & 1, number = rng() & 0xFF;
            const int value = kind == 3 ? rng() & 7 : rng() & 3;
            uint8_t code[kPasswordChars];
            password_make(code, kind, value, name, town, item, flag, number);
            uint8_t raw[kPasswordRawBytes];
            ASSERT_EQ(password_read(raw, code), 1) << kind << " " << round;
            PasswordFields f{};
            password_unpack(raw, &f);
            const PasswordFields want = expected(kind, value, name, town, item, flag, number);
            ASSERT_EQ(f.kind, want.kind);
            ASSERT_EQ(f.sub_kind, want.sub_kind) << kind;
            ASSERT_EQ(f.flag, want.flag) << kind;
            ASSERT_EQ(f.number, want.number) << kind;
            ASSERT_EQ(f.item, want.item);
            ASSERT_EQ(f.check, want.check);
            ASSERT_EQ(field_text(f.name, 8), field_text(want.name, 8));
            ASSERT_EQ(field_text(f.town, 8), field_text(want.town, 8));
            ASSERT_EQ(password_check_sum(&f), 0);
        }
    }
    // A kind above 5 is written as kind 4.
    uint8_t code[kPasswordChars], raw[kPasswordRawBytes];
    password_make(code, 7, 2, bytes("NAME    "), bytes("TOWN    "), 0x1234, 1, 9);
    ASSERT_TRUE(password_read(raw, code));
    PasswordFields f{};
    password_unpack(raw, &f);
    EXPECT_EQ(f.kind, 4);
    EXPECT_EQ(f.sub_kind, 2);
}

TEST(Password, OneChangedCharacterIsCaughtMostOfTheTime) {
    std::mt19937 rng(99);
    int caught = 0, tries = 0;
    for (int round = 0; round < 400; round++) {
        uint8_t name[8], town[8];
        for (int i = 0; i < 8; i++) {
            name[i] = static_cast<uint8_t>('A' + rng() % 26);
            town[i] = static_cast<uint8_t>('a' + rng() % 26);
        }
        uint8_t code[kPasswordChars];
        password_make(code, rng() % 6, rng() & 3, name, town, static_cast<uint16_t>(rng()), rng() & 1, rng() & 0xFF);
        uint8_t other[kPasswordChars];
        password_make(other, 0, 1, town, name, 7, 0, 0);
        const int at = rng() % kPasswordChars;
        uint8_t typed[kPasswordChars];
        std::memcpy(typed, code, sizeof typed);
        typed[at] = other[at] != code[at] ? other[at] : (code[at] == 'Q' ? 'w' : 'Q');
        tries++;
        uint8_t raw[kPasswordRawBytes];
        if (!password_read(raw, typed)) {
            caught++;
            continue;
        }
        PasswordFields f{};
        password_unpack(raw, &f);
        caught += password_check_sum(&f) != 0;
    }
    EXPECT_GT(caught * 100, tries * 60);
}

TEST(Password, CodeInALetterBody) {
    uint8_t code[kPasswordChars];
    password_make(code, 5, 0, bytes("Maren   "), bytes("Harbour "), 0x2401, 0, 0);
    uint8_t body[192], raw[kPasswordRawBytes], direct[kPasswordRawBytes];
    password_letter_body(body, code);
    EXPECT_EQ(body[0], kPasswordMarker);
    EXPECT_EQ(body[1], 205);
    EXPECT_EQ(body[16], 205);
    ASSERT_EQ(password_read_letter(body, raw), 1);
    ASSERT_EQ(password_read(direct, code), 1);
    EXPECT_EQ(field_text(raw, 20), field_text(direct, 20));
    // The lines may start later, within the first 32 characters.
    uint8_t moved[192];
    std::memset(moved, ' ', sizeof moved);
    moved[0] = kPasswordMarker;
    std::memcpy(moved + 10, body + 1, 30);
    EXPECT_EQ(password_read_letter(moved, raw), 1);
    struct {
        const char* what;
        int at;
        uint8_t value;
    } broken[] = {{"no marker", 0, 'x'}, {"second break missing", 16, ' '}, {"character outside", 5, '!'}};
    for (const auto& b : broken) {
        uint8_t copy[192];
        std::memcpy(copy, body, sizeof copy);
        copy[b.at] = b.value;
        EXPECT_EQ(password_read_letter(copy, raw), 0) << b.what;
    }
    // The digits 0 and 1 are read as the letters O and l.
    uint8_t typed[kPasswordChars];
    std::memcpy(typed, code, sizeof typed);
    for (uint8_t& c : typed) {
        if (c == 'O') c = '0';
        if (c == 'l') c = '1';
    }
    EXPECT_EQ(password_read(raw, typed), 1);
    EXPECT_EQ(field_text(raw, 20), field_text(direct, 20));
}

TEST(Password, ChecksAndKind1Values) {
    PasswordFields f = expected(1, 0, bytes("ABCDEFGH"), bytes("abcdefgh"), 0x1000, 0, 235);
    EXPECT_EQ(password_check_sum(&f), 0);
    f.check ^= 1;
    EXPECT_NE(password_check_sum(&f), 0);
    f = expected(1, 0, bytes("ABCDEFGH"), bytes("abcdefgh"), 0x1000, 0, 235);
    f.kind = 6;
    EXPECT_NE(password_check_sum(&f), 0);
    struct {
        int flag, number, valid;
    } fields[] = {{0, 235, 1}, {0, 236, 0}, {1, 31, 1}, {1, 32, 0}, {255, 0, 0}};
    for (const auto& c : fields) {
        f.flag = static_cast<uint8_t>(c.flag);
        f.number = static_cast<uint8_t>(c.number);
        EXPECT_EQ(password_fields_valid(&f), c.valid) << c.flag << " " << c.number;
    }
    EXPECT_EQ(password_kind1_value(0), 0xD008);
    EXPECT_EQ(password_kind1_value(13), 0xD05D);
    EXPECT_EQ(password_kind1_value(31), 0xD08E);
    EXPECT_EQ(password_kind1_value(32), 0xD008);
    EXPECT_EQ(password_kind1_value(-1), 0xD008);
}

TEST(Password, ForTheCurrentPlayerOnly) {
    FakeNeighbours fakes;
    town_with_players(1);
    PasswordFields f{};
    std::memcpy(f.name, ::player_record(0), 8);
    std::memcpy(f.town, common_data.save.town.name, 8);
    EXPECT_EQ(password_for_current_player(&f), 1);
    f.name[0] ^= 1;
    EXPECT_EQ(password_for_current_player(&f), 0);
    std::memcpy(f.name, ::player_record(0), 8);
    std::memcpy(f.town, "Elsewher", 8);
    EXPECT_EQ(password_for_current_player(&f), 0);
}

// A furniture class table through the data file: furniture index i (code 0x1000 + 4i, directions
// in the low two bits) has class i for i below 38, and the class-3 indexes 1024 and 1025 (codes
// 0x3000 and 0x3004) classes 16 and 17.
std::string furniture_classes() {
    std::string text = "table ftr_classes 0 38\n";
    for (int i = 0; i < 38; i++) text += " " + std::to_string(i);
    return text + "\nend\ntable ftr_classes 1024 2\n 16 17\nend\n";
}

TEST(Password, ItemRulesByKind) {
    const uint16_t gifts[] = {0x2100, 0x1234};
    password_item_data = PasswordItemData{gifts, 2};
    GameDataFile game_data(furniture_classes());
    ASSERT_TRUE(game_data.applied());
    struct {
        int kind;
        uint16_t item;
        int allowed;
    } cases[] = {
        {2, 0xFFFF, 1},
        {0, 0xFFFF, 1},
        {0, 0x2100, 1},
        {0, 0x2101, 0},
        // Furniture by its group (its class): 8-11, 16, 24, 27, 28 and 31 are refused.
        {1, 0x1000, 1}, // group 0
        {1, 0x101C, 1}, // 7
        {1, 0x1020, 0}, // 8
        {1, 0x1023, 0}, // 8, another direction
        {1, 0x102C, 0}, // 11
        {1, 0x1030, 1}, // 12
        {1, 0x103C, 1}, // 15
        {1, 0x1040, 0}, // 16
        {1, 0x1044, 1}, // 17
        {1, 0x105C, 1}, // 23
        {2, 0x1060, 0}, // 24
        {3, 0x1064, 1}, // 25
        {5, 0x106C, 0}, // 27
        {1, 0x1070, 0}, // 28
        {1, 0x1074, 1}, // 29
        {1, 0x107C, 0}, // 31
        {1, 0x1080, 1}, // 32
        {1, 0x3000, 0}, // class 3, index 1024: group 16
        {1, 0x3005, 1}, // index 1025: group 17
        {2, 0x20BF, 0},
        {2, 0x20C0, 1},
        {2, 0x2204, 1},
        {2, 0x2224, 0},
        {2, 0x225B, 1},
        {2, 0x2300, 0},
        {2, 0x2D00, 0},
        {2, 0x2500, 1},
        {3, 0x4000, 0},
        {5, 0x0123, 0},
        // Kind 4 without a shop: nothing has a price.
        {4, 0x2204, 0},
        {4, 0x2900, 0},
        {4, 0x4000, 0},
    };
    for (const auto& c : cases) {
        PasswordFields f{};
        f.kind = static_cast<uint8_t>(c.kind);
        f.item = c.item;
        EXPECT_EQ(password_item_allowed(&f), c.allowed) << c.kind << " " << std::hex << c.item;
    }
    password_item_data = PasswordItemData{};
}

TEST(Password, Kind4ItemsNeedAPriceAndTheirShopGroup) {
    FakeNeighbours fakes;
    GoodsFixture goods;
    std::vector<uint16_t> stationery(64, 0), tools(0x40, 100), clothing(0x20, 50), fruit(0x20, 0);
    stationery[5] = 10;
    tools[5] = 0;
    goods_install_category_prices(0, stationery.data(), 64);
    goods_install_category_prices(2, tools.data(), 0x40);
    goods_install_category_prices(4, clothing.data(), 0x20);
    goods_install_category_prices(8, fruit.data(), 0x20);
    goods.list(2, 0, {0x2410});
    goods.list(1, 1, {0x20C5});
    struct {
        uint16_t item;
        int allowed;
    } cases[] = {
        {0x2204, 1}, // in the priced range
        {0x2205, 0}, // in the range without a price
        {0x2410, 1}, // clothing sold in group 2
        {0x2411, 0}, // clothing not sold
        {0x2005, 1}, // stationery: group 1 as 0x20C5, priced
        {0x2006, 0}, // 0x20C6 not sold
        {0x2810, 0}, // sub-class 8 without a price
        {0x2500, 0}, // sub-class 5: never for kind 4
    };
    for (const auto& c : cases) {
        PasswordFields f{};
        f.kind = 4;
        f.item = c.item;
        EXPECT_EQ(password_item_allowed(&f), c.allowed) << std::hex << c.item;
    }
    for (int c = 0; c < 16; c++) goods_install_category_prices(c, nullptr, 0);
}

// Answers: a player's code letter is kept a day, then answered by its kind.
class CodeLetters : public ::testing::Test {
protected:
    void SetUp() override {
        letter_town(1);
        set_game_now(rtc_at(2003, 4, 10, 9));
        npc_record_fill(common_data.save.villagers[0], 0xE00A); // kind 5
        for (int n = 550; n < 1000; n++) archives.body[n] = "T" + std::to_string(n);
        archives.install(fakes);
    }
    // Sends a letter carrying a code of these fields from player 0 to villager 0 and answers it
    // the next day; returns the answer's template number and present (-1 when none was posted).
    std::pair<int, uint16_t> answer(int kind, int value, uint16_t item, int flag, int number,
                                    const char* name = "Maren   ") {
        uint8_t code[kPasswordChars];
        password_make(code, kind, value, bytes(name), bytes("Harbour "), item, flag, number);
        return answer_code(code);
    }
    std::pair<int, uint16_t> answer_code(const uint8_t* code) {
        post_office_reset();
        set_game_now(rtc_at(2003, 4, 10, 9));
        std::vector<uint8_t> l(kMailLetterBytes);
        mail_build_own(l.data(), ::player_record(0));
        mail_set_person_npc(l.data() + kMailAddressee, common_data.save.villagers[0] + kVrId);
        password_letter_body(l.data() + kMailBody, code);
        EXPECT_EQ(npc_code_letter_received(l.data()), 1);
        npc_send_code_replies(); // the same day: kept
        EXPECT_EQ(post_office_count(), 0);
        set_game_now(rtc_at(2003, 4, 11, 9));
        npc_send_code_replies();
        for (const auto& slot : post_office_record()->general_store) {
            if (slot[kMailStatus] == 255) continue;
            const std::string body = field_text(slot + kMailBody, 8);
            return {std::stoi(body.substr(1, body.find('\xCD') - 1)), u16_at(slot + kMailPresent)};
        }
        return {-1, 0};
    }
    FakeNeighbours fakes;
    ScriptedRandom random{3};
    LetterArchives archives;
};

TEST_F(CodeLetters, AnswersByKind) {
    const uint16_t gifts[] = {0x2100};
    password_item_data = PasswordItemData{gifts, 1};
    using Answer = std::pair<int, uint16_t>;
    // Kind 0: a listed gift for this player with the flag set brings the item.
    EXPECT_EQ(answer(0, 0, 0x2100, 1, 0), Answer(5 + 586, 0x2100));
    EXPECT_EQ(answer(0, 0, 0x2100, 0, 0), Answer(5 + 592, 0));
    EXPECT_EQ(answer(0, 0, 0x2100, 1, 0, "Ilka    "), Answer(5 + 592, 0));
    // Kind 1, a villager: this one (number 10, kind 5) or another (number 2, kind 0; 233 of the
    // island class, kind 3); a special character by its number.
    EXPECT_EQ(answer(1, 0, 0x2500, 0, 10), Answer(598 + 5, 0x2500));
    EXPECT_EQ(answer(1, 0, 0x2500, 0, 2), Answer(604 + 0, 0x2500));
    EXPECT_EQ(answer(1, 0, 0xFFFF, 0, 233), Answer(610 + 3, 0));
    EXPECT_EQ(answer(1, 0, 0x2500, 1, 7), Answer(7 + 616, 0x2500));
    EXPECT_EQ(answer(1, 0, 0x2500, 1, 40), Answer(5 + 648, 0)); // number out of range
    // Kind 2, a villager not living here: its number's template with the code's item.
    EXPECT_EQ(answer(2, 0, 0x2500, 0, 20), Answer(690 + 20, 0x2500));
    EXPECT_EQ(answer(2, 0, 0x2500, 1, 3), Answer(3 + 926, 0));  // no present named for it
    EXPECT_EQ(answer(2, 0, 0x2300, 0, 20), Answer(5 + 958, 0)); // item not allowed
    // Kind 3 by the chance of its value: value 4 always, value 3 never.
    EXPECT_EQ(answer(3, 4, 0x2500, 0, 0), Answer(5 + 672, 0x2500));
    EXPECT_EQ(answer(3, 3, 0x2500, 0, 0), Answer(5 + 678, 0));
    random.queue({0.79f});
    EXPECT_EQ(answer(3, 0, 0x2500, 0, 0), Answer(5 + 672, 0x2500));
    random.queue({0.80f});
    EXPECT_EQ(answer(3, 0, 0x2500, 0, 0), Answer(5 + 678, 0));
    EXPECT_EQ(answer(3, 0, 0x2300, 0, 0), Answer(5 + 684, 0));
    // Kinds 4 and 5: thanks when the checks pass.
    EXPECT_EQ(answer(5, 0, 0x2300, 0, 0), Answer(5 + 976, 0));
    EXPECT_EQ(answer(4, 0, 0x2300, 0, 0), Answer(5 + 958, 0));
    password_item_data = PasswordItemData{};
}

// A code is judged for the player who sent it: Maren posts her kind-0 and kind-1 codes, and on
// the next day Ilka is the one whose start answers them; Maren still gets her gifts.
TEST_F(CodeLetters, ACodeIsJudgedForItsSenderWhoeverStartsTheNextDay) {
    const uint16_t gifts[] = {0x2100};
    password_item_data = PasswordItemData{gifts, 1};
    letter_town(2);
    npc_record_fill(common_data.save.villagers[0], 0xE00A); // kind 5
    // Villager 10 (kind 5) remembers Maren, not Ilka: a kind-2 code naming it is answered with its
    // own letter (its furniture list holds nothing, so no present) when the chance of value 0 comes.
    npc_memory_start(common_data.save.villagers[0], 0, ::player_record(0));
    struct {
        int kind, flag, number;
        uint16_t item;
        int template_no;
        uint16_t present;
    } cases[] = {
        {0, 1, 0, 0x2100, 5 + 586, 0x2100},
        {1, 0, 10, 0x2500, 598 + 5, 0x2500},
        {2, 0, 10, 0x2500, 964 + 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        random.queue({0.0f, 0.0f});
        post_office_reset();
        common_data.rt.player_record = ::player_record(0);
        common_data.rt.player_no = 0;
        set_game_now(rtc_at(2003, 4, 10, 9));
        uint8_t code[kPasswordChars];
        password_make(code, c.kind, 0, bytes("Maren   "), bytes("Harbour "), c.item, c.flag, c.number);
        std::vector<uint8_t> l(kMailLetterBytes);
        mail_build_own(l.data(), ::player_record(0));
        mail_set_person_npc(l.data() + kMailAddressee, common_data.save.villagers[0] + kVrId);
        password_letter_body(l.data() + kMailBody, code);
        ASSERT_TRUE(post_office_store(l.data(), 0));
        post_office_reset();

        common_data.rt.player_record = ::player_record(1);
        common_data.rt.player_no = 1;
        set_game_now(rtc_at(2003, 4, 11, 9));
        npc_send_code_replies();
        const uint8_t* answer = post_office_record()->general_store[0];
        ASSERT_NE(answer[kMailStatus], 255);
        EXPECT_TRUE(player_id_equal(answer + kMailAddressee, ::player_record(0))) << "the answer is Maren's";
        EXPECT_EQ(field_text(answer + kMailBody, 4), "T" + std::to_string(c.template_no));
        EXPECT_EQ(u16_at(answer + kMailPresent), c.present);
    }
    password_item_data = PasswordItemData{};
}

// Kind 4: furniture of the special index ranges is allowed by the price of its catalogue code
// (a tool), whichever furniture class holds it: indexes 1020-1023 are class 1, 1024 and up class 3.
TEST_F(CodeLetters, Kind4FurnitureOfTheSpecialIndexesIsThankedWhenItsCatalogueCodeHasAPrice) {
    std::vector<uint16_t> tools(0x60, 100);
    goods_install_category_prices(2, tools.data(), 0x60);
    using Answer = std::pair<int, uint16_t>;
    struct {
        uint16_t item;
        const char* what;
    } cases[] = {
        {0x1FF0, "index 1020 (class 1): tool 0x2244"},
        {0x3004, "index 1025 (class 3): tool 0x2249"},
        {0x3140, "index 1104 (class 3): tool 0x223A"},
        {0x3190, "index 1124 (class 3): tool 0x2201"},
    };
    for (const auto& c : cases) EXPECT_EQ(answer(4, 0, c.item, 0, 0), Answer(5 + 976, 0)) << c.what;
    // Without the tool's price the code fails its item check.
    tools[0x49] = 0;
    EXPECT_EQ(answer(4, 0, 0x3004, 0, 0), Answer(5 + 958, 0));
    goods_install_category_prices(2, nullptr, 0);
}

TEST_F(CodeLetters, FailedSumGetsThePlainAnswerAndEntriesClearPerPlayer) {
    // A kind-5 entry whose check bits are wrong, written as received.
    uint8_t raw[kPasswordRawBytes];
    password_pack(raw, 5, 0, bytes("Maren   "), bytes("Harbour "), 0x2300, 0, 0);
    raw[0] ^= 0x08;
    uint8_t* entry = common_data.save.villagers[0] + kVrCodeEntries;
    const RtcDateTime arrived = rtc_at(2003, 4, 9, 9);
    std::memcpy(entry, &arrived, 8);
    std::memcpy(entry + kCodeEntryCode, raw, kCodeBytes);
    npc_send_code_replies();
    EXPECT_EQ(field_text(post_office_record()->general_store[0] + kMailBody, 4), "T963");
    EXPECT_EQ(entry[kCodeEntryCode], 0); // answered: cleared
    // A letter from a villager or without the marker is not a code letter.
    std::vector<uint8_t> l(kMailLetterBytes);
    mail_build_own(l.data(), ::player_record(0));
    mail_set_person_npc(l.data() + kMailAddressee, common_data.save.villagers[0] + kVrId);
    std::memset(l.data() + kMailBody, 'a', 192);
    EXPECT_EQ(npc_code_letter_received(l.data()), 0);
    std::memset(entry, 7, kCodeEntryBytes);
    npc_code_entries_clear_player(0);
    EXPECT_EQ(std::vector<uint8_t>(entry, entry + kCodeEntryBytes), std::vector<uint8_t>(kCodeEntryBytes, 0));
}

TEST(Password, TheDataFileGivesTheGiftList) {
    GameDataFile game_data("orvelan-game-data 1\n"
                           "record gifts u16 2\n  0x2100 0x1234\nend\n"
                           "table password_gift_list\n  @gifts 2\nend\n");
    ASSERT_TRUE(game_data.applied());
    PasswordFields f{};
    f.kind = 0;
    for (const auto& [item, allowed] : {std::pair<uint16_t, int>{0x1234, 1}, {0x2100, 1}, {0x2101, 0}}) {
        f.item = item;
        EXPECT_EQ(password_item_allowed(&f), allowed) << std::hex << item;
    }
    data_file_unload();
    EXPECT_EQ(password_item_data.gift_list, nullptr);
    EXPECT_EQ(password_item_data.gift_count, 0);
}

} // namespace
