// Secret codes: the 28-character codes that name a gift item and the player and town it is
// meant for, made from their fields by the program's scrambler and read back from a letter.
#pragma once

#include <cstdint>

inline constexpr int32_t kPasswordChars = 28;
inline constexpr int32_t kPasswordRawBytes = 21;
inline constexpr int32_t kPasswordLineChars = 14;
inline constexpr uint8_t kPasswordLineBreak = 205;
inline constexpr uint16_t kPasswordNoItem = 0xFFFF;

// The unpacked fields of a code.
struct PasswordFields {
    uint16_t item;
    uint8_t flag;
    uint8_t number;
    uint8_t kind;
    uint8_t sub_kind;
    uint8_t check;
    uint8_t name[8];
    uint8_t town[8];
};

// The character that opens a code in a letter body.
extern const uint8_t kPasswordMarker;

void password_pack(uint8_t* raw, int32_t kind, int32_t value, const uint8_t* name, const uint8_t* town, uint16_t item,
                   int32_t flag, int32_t number);
void password_make(uint8_t* out, int32_t kind, int32_t value, const uint8_t* name, const uint8_t* town, uint16_t item,
                   int32_t flag, int32_t number);
int32_t password_read(uint8_t* raw, const uint8_t* text);
int32_t password_read_letter(const uint8_t* body, uint8_t* raw);
// 1 when the character is one of the code alphabet's 64 (a '0' read as 'O', a '1' as 'l').
int32_t password_char_in_alphabet(uint8_t c);
void password_unpack(const uint8_t* raw, PasswordFields* fields);
int32_t password_check_sum(const PasswordFields* fields);
int32_t password_fields_valid(const PasswordFields* fields);
int32_t password_item_allowed(const PasswordFields* fields);
int32_t password_for_current_player(const PasswordFields* fields);
// The same for a given player record: the code names that player and the player's town.
int32_t password_for_player(const PasswordFields* fields, const uint8_t* player);
uint16_t password_kind1_value(int32_t number);
// Game data the item rules read: the fixed gift list of kind-0 codes (none until the data file gives
// one). A piece of furniture's group is its class in the furniture class table.
struct PasswordItemData {
    const uint16_t* gift_list;
    int32_t gift_count;
};
extern PasswordItemData password_item_data;
// Declares the gift list (its codes and number) as game data, installed into password_item_data.
void password_data_tables(void);

// Writes a code into a letter body as the letters carry it: the marker, then two lines of 14
// characters each after a line break; the rest of the 192 characters spaces.
void password_letter_body(uint8_t* body, const uint8_t* code);
