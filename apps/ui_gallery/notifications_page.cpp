#include <QHBoxLayout>
#include <QVBoxLayout>
#include <memory>

#include "apps/ui_gallery/gallery_page.h"
#include "platform/async/scheduler.h"
#include "vexo_notifications/center/vexo_notification_center.h"
#include "vexo_notifications/views/vexo_notification_button.h"
#include "vexo_notifications/views/vexo_notification_panel.h"
#include "vexo_notifications/views/vexo_notification_toast.h"
#include "vexo_ui/foundation/vexo_shadow_effect.h"

namespace vexo::gallery {

namespace {

using notification_views::ToastCard;

QString s(const char *text) {
    return QString::fromUtf8(text);
}

// Shown times are local, so that every machine draws the same clock.
VexoNotification sample(int number, VexoNotificationFields fields) {
    fields.id = QStringLiteral("gallery-%1").arg(number);
    fields.occurredAt = fields.lastOccurredAt = DateTime::local(2024, 5, 6, 14, 30, number);
    return VexoNotification(std::move(fields));
}

const std::vector<VexoNotification> &toasts() {
    static const std::vector<VexoNotification> samples{
        sample(1, {.code = s("calling.answered"),
                   .title = s("Вызов принят"),
                   .severity = VexoNotificationSeverity::success,
                   .source = VexoNotificationSource::sip,
                   .message = s("Разговор с +7 900 123-45-67 начался."),
                   .messageAccent = VexoNotificationMessageAccent{s("+7 900 123-45-67"), 0xFF2E7D32},
                   .details = {{s("caller"), s("Иван Петров")}, {s("queue"), s("Поддержка")}}}),
        sample(2, {.code = s("settings.saved"),
                   .title = s("Настройки сохранены"),
                   .severity = VexoNotificationSeverity::information,
                   .source = VexoNotificationSource::other,
                   .message = s("Новые настройки звука вступят в силу со следующего вызова.")}),
        sample(3, {.code = s("media.microphone_silent"),
                   .title = s("Микрофон молчит"),
                   .severity = VexoNotificationSeverity::warning,
                   .source = VexoNotificationSource::media,
                   .message = s("Собеседник вас не слышит: с микрофона не приходит звук.")}),
        sample(4, {.code = s("grpc.unavailable"),
                   .title = s("Сервер недоступен"),
                   .severity = VexoNotificationSeverity::error,
                   .source = VexoNotificationSource::grpc,
                   .message = s("Не удалось получить очереди: сервер не отвечает."),
                   .operation = s("operator.queues.list"),
                   .correlationId = s("c-7f3a"),
                   .occurrenceCount = 3,
                   .details = {{s("status"), s("14 UNAVAILABLE")}}}),
    };
    return samples;
}

// A toast card at the toast's widest, with its shadow, as the host shows it.
std::unique_ptr<QWidget> toastSpecimen(const VexoThemeData &theme, const VexoNotification &notification,
                                       bool expanded) {
    const auto expansion = notification_views::Expansion::settled(expanded);
    auto *content = new QWidget;
    auto *card = new ToastCard(
        notification, expansion, async::Scheduler::current(), [] {}, [] {}, content);
    auto *shadow = new VexoShadowEffect(card);
    shadow->setShadow(theme.shadows().medium, notification_views::viewStyle().toastRadius);
    card->setGraphicsEffect(shadow);
    const int width = 420;
    const int height = ToastCard::heightFor(notification, expansion, width, theme);
    card->setGeometry(0, 0, width, height);
    content->setFixedSize(width, height);
    const int margin = theme.spacing().xl;
    return specimenFrame(theme, content, QMargins(margin, margin, margin, margin));
}

// Owns the centre its views follow; the views go first.
class CentreHolder : public QWidget {
public:
    explicit CentreHolder(std::vector<VexoNotification> notifications)
        : center_(std::make_unique<VexoNotificationCenter>(async::Scheduler::current())) {
        center_->replaceAll(notifications);
    }
    ~CentreHolder() override {
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete child;
    }
    VexoNotificationCenter &center() { return *center_; }

private:
    std::unique_ptr<VexoNotificationCenter> center_;
};

std::unique_ptr<QWidget> panelSpecimen(const VexoThemeData &theme,
                                       std::vector<VexoNotification> notifications, int height) {
    auto *holder = new CentreHolder(std::move(notifications));
    auto *panel = new VexoNotificationPanel(
        holder->center(), [] {}, async::Scheduler::current(), holder);
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panel);
    holder->setFixedSize(390, height);
    return specimenFrame(theme, holder);
}

std::unique_ptr<QWidget> bellSpecimen(const VexoThemeData &theme) {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme.spacing().xl);
    for (const int count : {0, 5, 150}) {
        std::vector<VexoNotification> notifications;
        for (int i = 1; i <= count; ++i) {
            notifications.push_back(
                sample(i, {.code = s("test.bell"), .title = s("Уведомление"), .message = s("Текст")}));
        }
        auto *holder = new CentreHolder(std::move(notifications));
        auto *bell = new VexoNotificationButton(
            holder->center(), [] {}, holder);
        holder->setFixedSize(bell->sizeHint());
        layout->addWidget(holder);
    }
    return specimenFrame(theme, row);
}

}  // namespace

std::vector<GallerySpecimen> notificationSpecimens(const VexoThemeData &theme) {
    std::vector<GallerySpecimen> specimens;
    const char *names[] = {"toast_success", "toast_information", "toast_warning", "toast_error"};
    for (std::size_t i = 0; i < toasts().size(); ++i) {
        specimens.push_back({QString::fromLatin1(names[i]), toastSpecimen(theme, toasts()[i], false)});
    }
    specimens.push_back({QStringLiteral("toast_error_details"), toastSpecimen(theme, toasts()[3], true)});
    specimens.push_back({QStringLiteral("panel_empty"), panelSpecimen(theme, {}, 300)});
    const VexoNotification warning = toasts()[2];
    const VexoNotification success = toasts()[0].copyWith(true);
    const VexoNotification error = toasts()[3];
    specimens.push_back(
        {QStringLiteral("panel_cards"), panelSpecimen(theme, {error, warning, success}, 460)});
    specimens.push_back({QStringLiteral("bell"), bellSpecimen(theme)});
    return specimens;
}

}  // namespace vexo::gallery
