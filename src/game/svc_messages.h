// What the game core uses of the messages, mail, events and villagers.
#pragma once

struct MessageServices {
    void (*mMsg_aram_init2)();
    void (*text_archives_init)();
};

MessageServices& message_services();
MessageServices message_standins();
void install_message_services(const MessageServices& table);

void mMsg_aram_init2(void);
void text_archives_init(void);
