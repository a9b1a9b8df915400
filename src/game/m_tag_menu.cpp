/*
 * Builds the item tags' menus and hands them out by number. An entry pairs a label with the
 * procedure it stands for; entries are constants that the lists share by pointer, and one table
 * indexed by menu number holds the lists. Readers go through tag_menu_get_real. Menu 26 alone
 * changes at run time: tag_menu_money_rewrite must fit it to the wallet before it is opened, and
 * tag_money_item then turns the position of the chosen amount into an item.
 */
#include "game/m_tag_menu.h"
#include "game/m_tag_stall.h"

#include <iterator>

namespace {

// Writes exactly 16 label bytes with no terminating zero: shorter text is filled up with spaces,
// and text past 16 characters is cut without notice. "Drop as Umbrella" is 16 long, so it fills
// the label with no padding.
constexpr tag_action act(const char* text, tag_action_proc proc) {
    tag_action a{};
    int32_t i = 0;
    for (; i < 16 && text[i] != '\0'; i++) a.label[i] = static_cast<uint8_t>(text[i]);
    for (; i < 16; i++) a.label[i] = ' ';
    a.action = proc;
    return a;
}

// The price entry's label: "Price", 0xD3, a colon and seven 0xD3, padded to 16.
constexpr tag_action price_label() {
    tag_action a = act("Price", nullptr);
    // act() left spaces from position 5 on, so these writes replace padding only; positions 14 and
    // 15 stay spaces.
    a.label[5] = 0xD3;
    a.label[6] = ':';
    for (int32_t i = 7; i < 14; i++) a.label[i] = 0xD3;
    return a;
}

// The text does not identify an entry. Grab and Grab All run the same procedure, while kActGrab
// and kActGrabOneShort both read "Grab" and run different ones, so choose the constant by its
// procedure when editing a list.
const tag_action kActGrab = act("Grab", tag_act_grab);
const tag_action kActGrabAll = act("Grab All", tag_act_grab);
const tag_action kActGrabOne = act("Grab One", tag_act_grab_one);
const tag_action kActGrabOneShort = act("Grab", tag_act_grab_one);
const tag_action kActDrop = act("Drop", tag_act_drop);
const tag_action kActErect = act("Erect", tag_act_drop);
// Reads the same as kActDrop but runs the indoor procedure; mixing up the two in a list does not
// show in the menu.
const tag_action kActDropIn = act("Drop", tag_act_drop_indoors);
const tag_action kActQuit = act("Quit", tag_act_quit);
const tag_action kActNo = act("No", tag_act_quit);
const tag_action kActNever = act("Never mind", tag_act_quit);
const tag_action kActBury = act("Bury", tag_act_bury);
const tag_action kActPlant = act("Plant", tag_act_plant);
const tag_action kActWrite = act("Write Letter", tag_act_write_letter);
const tag_action kActOpenBag = act("Open", tag_act_open_bag);
const tag_action kActOpenPresent = act("Open", tag_act_open_present);
const tag_action kActRelease = act("Release", tag_act_release);
const tag_action kActLetGo = act("Let Go", tag_act_let_go);
const tag_action kActWall = act("Put on Wall", tag_act_put_wallpaper);
const tag_action kActFloor = act("Spread on Floor", tag_act_spread_carpet);
const tag_action kActRead = act("Read", tag_act_read);
const tag_action kActRewrite = act("Rewrite", tag_act_rewrite);
const tag_action kActThrow = act("Throw Away", tag_act_ask_throw);
const tag_action kActQuestion = act("????", tag_act_ask_throw);
const tag_action kActPresent = act("Present", tag_act_take_present);
const tag_action kActYesThrow = act("Yes", tag_act_confirm_throw);
const tag_action kActYesItem = act("Yes", tag_act_confirm_throw_item);
const tag_action kActYesNothing = act("Yes", tag_act_nothing);
// The four amounts share one procedure, so only the entry number tells them apart. Their order
// here must match kBags in tag_money_item.
const tag_action kActMoney[4] = {act("100", tag_act_take_money), act("1000", tag_act_take_money),
                                 act("10000", tag_act_take_money), act("30000", tag_act_take_money)};
const tag_action kActGiveItem = act("Give", tag_act_give_item);
const tag_action kActGive = act("Give", tag_act_give);
const tag_action kActGiveUnwrapped = act("Give", tag_act_give_unwrapped);
const tag_action kActSell = act("Sell", tag_act_sell);
const tag_action kActSellAll = act("Sell All", tag_act_sell_all);
const tag_action kActSend = act("Send", tag_act_send);
const tag_action kActPutAway = act("Put Away", tag_act_put_away);
const tag_action kActGivePutAway = act("Give", tag_act_put_away);
const tag_action kActGiveAway = act("Give Away", tag_act_give_away);
const tag_action kActSetPrice = act("Set Price", tag_act_set_price);
const tag_action kActDisplay = act("Display", tag_act_display);
// Price and Bells carry no procedure. They form menu 39, which tag_act_set_price opens and whose
// input item_tag_price_input_real handles, so code that runs an entry's action must expect null
// here.
const tag_action kActPrice = price_label();
const tag_action kActBells = act("Bells", nullptr);
const tag_action kActTakeIt = act("Take it", tag_act_take_from_stall);
const tag_action kActOrder = act("Order", tag_act_order);
const tag_action kActThrowAll = act("Throw All Away", tag_act_ask_throw_all);
const tag_action kActYesLetters = act("Yes", tag_act_throw_marked);
const tag_action kActCopyAll = act("Copy All", tag_act_copy_all);
const tag_action kActSwapLetters = act("Swap", tag_act_swap_letters);
const tag_action kActListen = act("Listen", tag_act_listen);
const tag_action kActTakeOut = act("Take out", tag_act_take_out);
const tag_action kActTakeOutAll = act("Take out all", tag_act_take_out);
// These three differ in label only. Each is entry 0 of its menu (54, 74 and 75), so the entry
// number does not tell tag_act_pick_design which one was chosen.
const tag_action kActUsePick = act("Use", tag_act_pick_design);
const tag_action kActSwapPick = act("Swap", tag_act_pick_design);
const tag_action kActDropPick = act("Drop", tag_act_pick_design);
const tag_action kActUseAsk = act("Use", tag_act_ask_use_design);
const tag_action kActDropAsk = act("Drop", tag_act_ask_drop_design);
const tag_action kActClothes = act("Use on Clothes", tag_act_design_clothes);
const tag_action kActUmbrella = act("Use on Umbrella", tag_act_design_umbrella);
// Walls and floor share a procedure and are set apart by their positions in menu 58, entries 2 and
// 3. Reordering that menu would change what the entry number means.
const tag_action kActWalls = act("Use on Walls", tag_act_design_on_room);
const tag_action kActFloors = act("Use on Floor", tag_act_design_on_room);
const tag_action kActDropClothes = act("Drop as Clothes", tag_act_drop_design_clothes);
const tag_action kActDropUmbrella = act("Drop as Umbrella", tag_act_drop_design_umbrella);
const tag_action kActBasic = act("Basic Paste", tag_act_paste_design);
const tag_action kActMix = act("Mix it up", tag_act_paste_design);
const tag_action kActRemove = act("Remove", tag_act_remove_umbrella);
const tag_action kActDropAll = act("Drop All", tag_act_drop_all);
const tag_action kActFine = act("That's Fine", tag_act_confirm_overwrite);
const tag_action kActSwapDesigns = act("Swap", tag_act_swap_designs);

// Defines the list kMenu followed by the number. The order written is also the entry numbering
// that starts at 0, so inserting an entry renumbers those after it.
#define TAG_MENU(n, ...) const tag_action* const kMenu##n[] = {__VA_ARGS__};
// Some numbers have equal lists, such as 29 and 53, or 55 and 57. They remain separate menus
// because code can test the number of an open menu, as the price code does with 39.
TAG_MENU(1, &kActGrab, &kActDrop, &kActQuit)
TAG_MENU(2, &kActGrab, &kActDrop, &kActBury, &kActQuit)
TAG_MENU(3, &kActGrab, &kActWrite, &kActDrop, &kActQuit)
TAG_MENU(4, &kActGrab, &kActWrite, &kActDrop, &kActBury, &kActQuit)
TAG_MENU(5, &kActGrab, &kActOpenBag, &kActDrop, &kActQuit)
TAG_MENU(6, &kActGrab, &kActOpenBag, &kActDrop, &kActBury, &kActQuit)
TAG_MENU(7, &kActGrab, &kActRelease, &kActQuit)
TAG_MENU(8, &kActGrab, &kActQuit)
TAG_MENU(9, &kActGrab, &kActDrop, &kActPlant, &kActQuit)
TAG_MENU(10, &kActGrab, &kActPlant, &kActQuit)
TAG_MENU(11, &kActGrab, &kActOpenPresent, &kActQuit)
TAG_MENU(12, &kActGrab, &kActDropIn, &kActQuit)
TAG_MENU(13, &kActGrab, &kActDropIn, &kActWall, &kActQuit)
TAG_MENU(14, &kActGrab, &kActDropIn, &kActFloor, &kActQuit)
TAG_MENU(15, &kActGrab, &kActWrite, &kActDropIn, &kActQuit)
TAG_MENU(16, &kActGrab, &kActOpenBag, &kActDropIn, &kActQuit)
TAG_MENU(17, &kActGrab, &kActWrite, &kActQuit)
TAG_MENU(18, &kActGrab, &kActOpenBag, &kActQuit)
TAG_MENU(19, &kActRead, &kActGrab, &kActThrow, &kActQuit)
TAG_MENU(20, &kActRead, &kActGrab, &kActQuit)
TAG_MENU(21, &kActRead, &kActGrab, &kActPresent, &kActQuit)
TAG_MENU(22, &kActRewrite, &kActGrab, &kActThrow, &kActQuit)
TAG_MENU(23, &kActRewrite, &kActGrab, &kActQuit)
TAG_MENU(24, &kActRewrite, &kActGrab, &kActPresent, &kActQuit)
TAG_MENU(25, &kActYesThrow, &kActQuit)
TAG_MENU(27, &kActGiveItem, &kActQuit)
TAG_MENU(28, &kActSell, &kActQuit)
TAG_MENU(29, &kActGive, &kActQuit)
TAG_MENU(30, &kActSend, &kActQuit)
TAG_MENU(31, &kActGrabAll, &kActGrabOne, &kActDrop, &kActQuit)
TAG_MENU(32, &kActGrabAll, &kActGrabOne, &kActDrop, &kActBury, &kActQuit)
TAG_MENU(33, &kActGrabAll, &kActGrabOne, &kActDropIn, &kActQuit)
TAG_MENU(34, &kActGrabAll, &kActGrabOne, &kActQuit)
TAG_MENU(35, &kActPutAway, &kActQuit)
TAG_MENU(36, &kActGivePutAway, &kActQuit)
TAG_MENU(37, &kActGrab, &kActGiveAway, &kActSetPrice, &kActDisplay, &kActQuit)
TAG_MENU(38, &kActGiveAway, &kActSetPrice, &kActDisplay)
TAG_MENU(39, &kActPrice, &kActBells)
TAG_MENU(40, &kActTakeIt, &kActQuit)
TAG_MENU(41, &kActOrder, &kActQuit)
TAG_MENU(42, &kActQuit, &kActQuestion)
TAG_MENU(43, &kActNo, &kActYesNothing)
TAG_MENU(44, &kActThrowAll, &kActQuit)
TAG_MENU(45, &kActYesLetters, &kActQuit)
TAG_MENU(46, &kActCopyAll, &kActThrowAll, &kActQuit)
TAG_MENU(47, &kActSwapLetters, &kActThrowAll, &kActQuit)
TAG_MENU(48, &kActSellAll, &kActQuit)
TAG_MENU(49, &kActListen, &kActTakeOut, &kActQuit)
TAG_MENU(50, &kActTakeOutAll, &kActQuit)
TAG_MENU(51, &kActGrabAll, &kActGrabOneShort, &kActRelease, &kActQuit)
TAG_MENU(52, &kActGrabAll, &kActGrabOneShort, &kActQuit)
TAG_MENU(53, &kActGive, &kActQuit)
TAG_MENU(54, &kActUsePick, &kActQuit)
TAG_MENU(55, &kActGrab, &kActUseAsk, &kActDropAsk, &kActQuit)
TAG_MENU(56, &kActGrab, &kActUseAsk, &kActQuit)
TAG_MENU(57, &kActGrab, &kActUseAsk, &kActDropAsk, &kActQuit)
TAG_MENU(58, &kActClothes, &kActUmbrella, &kActWalls, &kActFloors, &kActQuit)
TAG_MENU(59, &kActClothes, &kActUmbrella, &kActQuit)
TAG_MENU(60, &kActDropClothes, &kActDropUmbrella, &kActQuit)
TAG_MENU(61, &kActBasic, &kActMix, &kActQuit)
TAG_MENU(62, &kActRemove, &kActQuit)
TAG_MENU(63, &kActDropAll, &kActQuit)
TAG_MENU(64, &kActFine, &kActNever)
TAG_MENU(65, &kActGrab, &kActGrabOne, &kActWrite, &kActDrop, &kActQuit)
TAG_MENU(66, &kActGrab, &kActGrabOne, &kActWrite, &kActDrop, &kActBury, &kActQuit)
TAG_MENU(67, &kActGrab, &kActGrabOne, &kActWrite, &kActDropIn, &kActQuit)
TAG_MENU(68, &kActGrab, &kActGrabOne, &kActWrite, &kActQuit)
TAG_MENU(69, &kActSwapDesigns, &kActQuit)
TAG_MENU(70, &kActGrab, &kActThrow, &kActQuit)
TAG_MENU(71, &kActYesItem, &kActQuit)
TAG_MENU(72, &kActGrab, &kActErect, &kActThrow, &kActQuit)
TAG_MENU(73, &kActGrab, &kActLetGo, &kActQuit)
TAG_MENU(74, &kActSwapPick, &kActQuit)
TAG_MENU(75, &kActDropPick, &kActQuit)
TAG_MENU(77, &kActGiveUnwrapped, &kActQuit)
#undef TAG_MENU

// Menu 26's four lists by how many amounts the wallet allows.
const tag_action* const kMoney1[] = {&kActMoney[0], &kActQuit};
const tag_action* const kMoney2[] = {&kActMoney[0], &kActMoney[1], &kActQuit};
const tag_action* const kMoney3[] = {&kActMoney[0], &kActMoney[1], &kActMoney[2], &kActQuit};
// Quit comes last, so its entry number moves with the amounts offered: 1 in kMoney1, 4 here.
const tag_action* const kMoney4[] = {&kActMoney[0], &kActMoney[1], &kActMoney[2], &kActMoney[3], &kActQuit};

// Takes the count from the array itself, so a list can grow without a second edit. The kMoney
// lists do not go through it and have their counts written by hand.
#define M(n)                                                                                                           \
    { kMenu##n, static_cast<int32_t>(std::size(kMenu##n)) }
// A row's place is its menu number. Each line holds thirteen rows, so the lines start at 0, 13,
// 26, 39, 52 and 65. The empty rows 0 and 76 hold their places; dropping one would shift every
// later menu. The table is not const because menu 26 is replaced in it.
tag_menu g_menus[kTagMenus] = {
    {nullptr, 0}, M(1),  M(2),  M(3),  M(4),  M(5),  M(6),  M(7),  M(8),  M(9),  M(10), M(11),        M(12),
    M(13),        M(14), M(15), M(16), M(17), M(18), M(19), M(20), M(21), M(22), M(23), M(24),        M(25),
    {kMoney3, 4}, M(27), M(28), M(29), M(30), M(31), M(32), M(33), M(34), M(35), M(36), M(37),        M(38),
    M(39),        M(40), M(41), M(42), M(43), M(44), M(45), M(46), M(47), M(48), M(49), M(50),        M(51),
    M(52),        M(53), M(54), M(55), M(56), M(57), M(58), M(59), M(60), M(61), M(62), M(63),        M(64),
    M(65),        M(66), M(67), M(68), M(69), M(70), M(71), M(72), M(73), M(74), M(75), {nullptr, 0}, M(77),
};
#undef M

} // namespace

// Never returns null: a number outside 0 to 77 gives a shared menu with no list and count 0. The
// pointer leads into the live table, so one kept for menu 26 sees later rewrites.
const tag_menu* tag_menu_get_real(int32_t menu) {
    static const tag_menu none{nullptr, 0};
    return menu >= 0 && menu < kTagMenus ? &g_menus[menu] : &none;
}

// The counts include Quit and must equal the list lengths. A wallet of 1500 gets kMoney2 with
// count 3, which is 100, 1000 and Quit; exactly 30000 gets all four amounts.
bool tag_menu_money_rewrite(int32_t wallet) {
    tag_menu& m = g_menus[26];
    // The table is left as it was, so menu 26 may still offer amounts chosen for a fuller wallet.
    // The caller has to test the result before opening it.
    if (wallet < 100) return false;
    if (wallet < 1000)
        m = {kMoney1, 2};
    else if (wallet < 10000)
        m = {kMoney2, 3};
    else if (wallet < 30000)
        m = {kMoney3, 4};
    else
        m = {kMoney4, 5};
    return true;
}

// The amount of a money entry: the entry's position in menu 26.
uint16_t tag_money_item(int32_t entry) {
    // Ordered like the labels in kActMoney, not by item number: entry 0 is "100" and gives 0x2103.
    static const uint16_t kBags[4] = {0x2103, 0x2100, 0x2101, 0x2102};
    // Pass amount entries only. In a short list Quit also falls within 0 to 3: it is entry 1 of
    // kMoney1, which would look up 0x2100 here.
    return entry >= 0 && entry < 4 ? kBags[entry] : 0;
}
