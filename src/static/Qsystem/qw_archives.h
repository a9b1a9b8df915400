// The game's two resource archives in ARAM, its malloc arena, and the data resources read
// from the archives by number.
#pragma once

#include <cstdint>

class QKRAramArchive;

extern "C" {
void QW_Init2(void);
void QW_Init3(void);
// Frees the malloc arena and unmounts both archives (the display objects are not built here).
void QW_ShutdownArchives(void);
uint32_t QW_DataResourceAram(int32_t n);
uint32_t QW_DataResourceSize(int32_t n);
}

inline constexpr int32_t kDataResourceCount = 76;
inline constexpr uint32_t kDataResourceType = 0x44415441; // "DATA"
// The data resources by number: 0 to 23 in the first archive, the rest in the second.
inline constexpr int32_t kDataResourceSecondFirst = 24;
inline constexpr const char* kDataResourceNames[kDataResourceCount] = {
    "fgdata.bin",
    "mail_data.bin",
    "mail_data_table.bin",
    "maila_data.bin",
    "maila_data_table.bin",
    "mailb_data.bin",
    "mailb_data_table.bin",
    "mailc_data.bin",
    "mailc_data_table.bin",
    "pallet_boy.bin",
    "ps_data.bin",
    "ps_data_table.bin",
    "psz_data.bin",
    "psz_data_table.bin",
    "select_data.bin",
    "select_data_table.bin",
    "string_data.bin",
    "string_data_table.bin",
    "superz_data.bin",
    "superz_data_table.bin",
    "super_data.bin",
    "super_data_table.bin",
    "tex_boy.bin",
    "face_boy.bin",
    "fgnpcdata.bin",
    "message_data.bin",
    "message_data_table.bin",
    "my_original.bin",
    "needlework.bin",
    "player_room_floor.bin",
    "player_room_wall.bin",
    "npc_name_str_table.bin",
    "d_obj_npc_stock_sch.bin",
    "d_obj_npc_stock_scl.bin",
    "title.bti",
    "riza_spring.bti",
    "riza_summer.bti",
    "riza_fall.bti",
    "riza_winter.bti",
    "odekake.bti",
    "omake.bti",
    "eki1.bti",
    "eki1_2.bti",
    "eki1_3.bti",
    "eki1_4.bti",
    "eki1_5.bti",
    "eki2.bti",
    "eki2_2.bti",
    "eki2_3.bti",
    "eki2_4.bti",
    "eki2_5.bti",
    "eki3.bti",
    "eki3_2.bti",
    "eki3_3.bti",
    "eki3_4.bti",
    "eki3_5.bti",
    "tegami.bti",
    "tegami2.bti",
    "tovarin.bti",
    "boy1.bti",
    "boy2.bti",
    "boy3.bti",
    "boy4.bti",
    "boy5.bti",
    "boy6.bti",
    "boy7.bti",
    "boy8.bti",
    "girl1.bti",
    "girl2.bti",
    "girl3.bti",
    "girl4.bti",
    "girl5.bti",
    "girl6.bti",
    "girl7.bti",
    "girl8.bti",
    "d_bg_island_sch.bin",
};
const char* qw_data_resource_name(int32_t n);
QKRAramArchive* qw_archive(int which); // 0 first, 1 second
void* qw_malloc_arena(uint32_t* size);
