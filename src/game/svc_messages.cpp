#include "game/svc_messages.h"

namespace {
MessageServices g_messages = message_standins();
} // namespace

MessageServices message_standins() {
    MessageServices s{};
    s.mMsg_aram_init2 = [] {};
    s.text_archives_init = [] {};
    return s;
}

MessageServices& message_services() { return g_messages; }
void install_message_services(const MessageServices& table) { g_messages = table; }

void mMsg_aram_init2(void) { g_messages.mMsg_aram_init2(); }
void text_archives_init(void) { g_messages.text_archives_init(); }
