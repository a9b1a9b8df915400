// The needlework shop's hand-held link: its talk states.
#include "actor/ac_needlework.h"

bool needlework_link_state(Actor*, PlayState*, int32_t) { return false; }
