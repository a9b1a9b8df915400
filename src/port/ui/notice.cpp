/*
 * Queues messages and later shows each in its own modal. show_notice() only stores the text, so it
 * works before the host has started, and push_pending_notices() empties the queue in order,
 * pushing one modal per entry. Equal messages are not merged.
 */
#include "port/ui/notice.h"

#include "framework/log/log.h"
#include "framework/ui/document_stack.h"
#include "framework/ui/modal.h"
#include "port/ui/catalog.h"

#include <memory>
#include <utility>
#include <vector>

namespace hmts::ui {

namespace {

struct PendingNotice {
    std::string title, body;
};

std::vector<PendingNotice>& notice_waiting() {
    static std::vector<PendingNotice> list;
    return list;
}

void notice_dismiss(nimbrel::ui::Modal& modal) {
    modal.hide(true);
    nimbrel::ui::refocus_top();
}

} // namespace

void show_notice(std::string title, std::string body) {
    notice_waiting().push_back({std::move(title), std::move(body)});
}

std::size_t pending_notices() { return notice_waiting().size(); }

void push_pending_notices() {
    // Taking the whole list first keeps the loop valid if a notice is added while modals are
    // pushed; that one waits for the next call.
    std::vector<PendingNotice> notices = std::move(notice_waiting());
    notice_waiting().clear();
    for (PendingNotice& notice : notices) {
        nimbrel::log::log("hmts::ui", nimbrel::log::Level::info, "Notice shown: {}: {}", notice.title, notice.body);
        nimbrel::ui::Modal::Props props;
        props.title = nimbrel::ui::escape_rml(notice.title);
        // The body is moved away here, so the log line above has to come first.
        props.body_text = std::move(notice.body);
        props.actions.push_back({translate("common.ok"), &notice_dismiss, nullptr, ""});
        props.on_back = &notice_dismiss;
        props.icon = "warning";
        nimbrel::ui::push_document(std::make_unique<nimbrel::ui::Modal>(std::move(props)), true, false);
        if (nimbrel::ui::Document* top = nimbrel::ui::top_document()) top->focus_default();
    }
}

} // namespace hmts::ui
