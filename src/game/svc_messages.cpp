#include "game/svc_messages.h"
#include "game/svc_table.h"

MessageServices message_standins() {
    MessageServices s{};
    s.mMsg_aram_init2 = [] {};
    s.text_archives_init = [] {};
    return s;
}

MessageServices& message_services() { return service_table<MessageServices, message_standins>(); }
void install_message_services(const MessageServices& table) { message_services() = table; }

void mMsg_aram_init2(void) { message_services().mMsg_aram_init2(); }
void text_archives_init(void) { message_services().text_archives_init(); }
