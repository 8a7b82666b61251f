#include "apps/ui_gallery/gallery_page.h"
#include "client_operator/sos/memory_operator_sos_chat_store.h"
#include "client_operator/sos/ui/client_operator_sos_page.h"
#include "platform/async/stream.h"

namespace vexo::gallery {

namespace {

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// A transport that carries nothing: the gallery only draws the chat.
class StillTransport final : public OperatorSosTransport {
public:
    async::Stream<OperatorSosMessage> messages() const override { return messages_.stream(); }
    async::Future<VexoClientResult<OperatorSosMessage>> send(OperatorSosDraft, QString, QString) override {
        return async::Future<VexoClientResult<OperatorSosMessage>>::completed(VexoClientFailureResult(
            VexoClientFailure(s("operator.sos.send_failed"), s("-"), s("operator.sos.send"), s("sip"))));
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }

private:
    async::StreamController<OperatorSosMessage> messages_;
};

class StillDirectory final : public DirectoryRepository {
public:
    explicit StillDirectory(DirectorySnapshot snapshot) : snapshot_(std::move(snapshot)) {}
    DirectorySnapshot snapshot() const override { return snapshot_; }
    async::Stream<DirectorySnapshot> snapshots() const override { return snapshots_.stream(); }
    async::Future<VexoClientResult<DirectorySnapshot>> load(DirectoryLoadRequest) override {
        return async::Future<VexoClientResult<DirectorySnapshot>>::completed(VexoClientSuccess(snapshot_));
    }
    std::optional<DirectoryUser> findUser(const DirectoryLookup &) const override { return std::nullopt; }
    std::optional<DirectoryQueue> findQueue(const DirectoryLookup &) const override { return std::nullopt; }
    std::optional<DirectoryCustomer> findCustomer(const DirectoryCustomerKey &) const override {
        return std::nullopt;
    }
    async::Future<void> close() override { return async::Future<void>::completed(); }

private:
    DirectorySnapshot snapshot_;
    async::StreamController<DirectorySnapshot> snapshots_;
};

// What one specimen needs beside its page; it lives as long as the page does.
struct SosStage : QObject {
    explicit SosStage(const QList<OperatorSosMessage> &messages)
        : directory(DirectorySnapshot::build(
              {.users = {DirectoryUser{.id = s("op_7"), .name = s("Анна Петрова")},
                         DirectoryUser{.id = s("op_12"), .name = s("Игорь Смирнов")}},
               .queues = {DirectoryQueue{.id = s("q-sales"), .title = s("Продажи")}},
               .outboundCampaigns = {DirectoryOutboundCampaign{.id = s("spring"),
                                                               .title = s("Весенняя акция")}}},
              1)),
          controller(s("bob"), nullptr, s("bob"), store, std::make_unique<StillTransport>()) {
        for (const OperatorSosMessage &message : messages) store.upsert(message);
    }
    MemoryOperatorSosChatStore store;
    StillDirectory directory;
    ClientOperatorSosController controller;
};

OperatorSosMessage received(const char *id, int minute, const char *operatorId, const char *body,
                            OperatorSosCallContext context, bool read) {
    return OperatorSosMessage({.messageId = s(id),
                               .body = s(body),
                               .operatorId = s(operatorId),
                               .sentAt = DateTime::local(2024, 3, 5, 14, minute, 12),
                               .incoming = true,
                               .deliveryState = OperatorSosDeliveryState::received,
                               .read = read,
                               .callContext = std::move(context)});
}

QWidget *sosPage(const QList<OperatorSosMessage> &messages) {
    auto *stage = new SosStage(messages);
    auto *page = new ClientOperatorSosPage(stage->controller, stage->directory);
    stage->setParent(page);
    page->setFixedSize(560, 420);
    return page;
}

// Parts the page keeps hidden (the list of an empty chat, the empty text of a full one, the list's
// scroll bars) were never laid out; they draw nothing, and are given their own size so that the
// page's fit check reads what is shown.
std::unique_ptr<QWidget> settled(std::unique_ptr<QWidget> frame) {
    frame->adjustSize();
    for (QWidget *child : frame->findChildren<QWidget *>()) {
        if (child->isVisibleTo(frame.get())) continue;
        child->resize(child->size().expandedTo(child->minimumSizeHint()));
    }
    return frame;
}

}  // namespace

std::vector<GallerySpecimen> sosChatSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    const QList<OperatorSosMessage> chat{
        received("m1", 2, "op_12", "Клиент просит перезвонить руководителя.", {}, true),
        received("m2", 9, "op_7", "Клиент угрожает, нужна помощь!",
                 {.phone = s("+7 900 123-45-67"), .queueId = s("Q-SALES"), .campaignId = s("spring")}, false),
        received("m3", 11, "op_99", "Не могу завершить звонок", {.phone = s("2001")}, false)};
    specimens.push_back({s("sos_chat_read_and_unread"), settled(specimenFrame(theme, sosPage(chat)))});
    specimens.push_back({s("sos_chat_empty"), settled(specimenFrame(theme, sosPage({})))});
    return specimens;
}

}  // namespace vexo::gallery
