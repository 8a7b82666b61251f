#include "client_operator/sos/ui/client_operator_sos_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

namespace {

// Between cards, as the page's list asks.
constexpr int cardGap = 4;
constexpr int sosIconSize = 20;

QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

void styleLabel(QLabel *label, const VexoTextStyle &style) {
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    palette.setColor(QPalette::Text, style.color);
    label->setPalette(palette);
}

QLabel *plainLabel(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

}  // namespace

SosDirectoryLookup SosDirectoryLookup::of(const DirectorySnapshot &snapshot) {
    SosDirectoryLookup lookup;
    for (const DirectoryUser &user : snapshot.users().values())
        lookup.users.insert(user.id.toLower(), user.name);
    for (const DirectoryQueue &queue : snapshot.queues().values())
        lookup.queues.insert(queue.id.toLower(), queue.title);
    for (const DirectoryInboundCampaign &campaign : snapshot.inboundCampaigns().values())
        lookup.campaigns.insert(campaign.id.toLower(), campaign.title);
    for (const DirectoryOutboundCampaign &campaign : snapshot.outboundCampaigns().values())
        lookup.campaigns.insert(campaign.id.toLower(), campaign.title);
    return lookup;
}

QString sosSenderLabel(const OperatorSosMessage &message, const SosDirectoryLookup &lookup) {
    const QString operatorId = message.operatorId().value_or(QString()).trimmed();
    const QString id = operatorId.isEmpty() ? message.senderId().value_or(QString()).trimmed() : operatorId;
    if (id.isEmpty()) return QStringLiteral("Неизвестный оператор");
    const auto found = lookup.users.constFind(id.toLower());
    return found != lookup.users.constEnd() ? *found : id;
}

std::optional<QString> sosDirectoryTitle(const std::optional<QString> &id,
                                         const QHash<QString, QString> &titles) {
    const QString trimmed = id.value_or(QString()).trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const auto found = titles.constFind(trimmed.toLower());
    return found != titles.constEnd() ? *found : trimmed;
}

QString sosSentAtText(const DateTime &sentAt) {
    const DateTime local = sentAt.toLocal();
    return twoDigits(local.day()) + QLatin1Char('.') + twoDigits(local.month()) + QLatin1Char('.') +
           QString::number(local.year()) + QLatin1Char(' ') + twoDigits(local.hour()) + QLatin1Char(':') +
           twoDigits(local.minute()) + QLatin1Char(':') + twoDigits(local.second());
}

// ----- ClientOperatorSosMessageCard

ClientOperatorSosMessageCard::ClientOperatorSosMessageCard(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    setAttribute(Qt::WA_Hover);
    if (props_.unread) setCursor(Qt::PointingHandCursor);
    sender_ = plainLabel(props_.senderLabel, this);
    sender_->setObjectName(props_.key + QStringLiteral("-sender"));
    text_ = plainLabel(props_.text, this);
    text_->setObjectName(props_.key + QStringLiteral("-text"));
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // A click that selects nothing still reads the message.
    text_->installEventFilter(this);
    for (const QString &line : props_.details) details_.append(plainLabel(line, this));
    sentAt_ = plainLabel(props_.sentAt, this);
    auto *remove = new VexoIconButton({.glyph = VexoIcon::deleteItem,
                                       .iconSize = 16,
                                       .tooltip = QStringLiteral("Удалить сообщение"),
                                       .onPressed = [this] { invokeCallback(props_.onDelete); },
                                       .size = 28,
                                       .key = props_.key + QStringLiteral("-delete")},
                                      this);

    const VexoThemeData &theme = theme_.data();
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme.spacing().xxs);
    column->addWidget(sender_);
    column->addWidget(text_);
    for (QLabel *line : details_) column->addWidget(line);
    column->addWidget(sentAt_);
    auto *row = new QHBoxLayout(this);
    const int padding = theme.spacing().sm;
    // The SOS sign is painted in the left margin.
    row->setContentsMargins(padding + sosIconSize + theme.spacing().sm, padding, theme.spacing().xs, padding);
    row->setSpacing(theme.spacing().sm);
    row->addLayout(column, 1);
    row->addWidget(remove, 0, Qt::AlignTop);
    restyle();
}

QColor ClientOperatorSosMessageCard::background() const {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    return props_.unread ? colors.accentSoft : colors.surface;
}

void ClientOperatorSosMessageCard::restyle() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    const VexoColorScheme &colors = theme.colorScheme();
    styleLabel(sender_, type.bodyStrong.withColor(colors.textPrimary));
    styleLabel(text_, type.body.withColor(colors.textPrimary));
    for (QLabel *line : details_) styleLabel(line, type.caption.withColor(colors.textSecondary));
    styleLabel(sentAt_, type.caption.withColor(colors.textMuted));
    update();
}

bool ClientOperatorSosMessageCard::event(QEvent *event) {
    if (theme_.refreshOn(event)) restyle();
    return QWidget::event(event);
}

bool ClientOperatorSosMessageCard::eventFilter(QObject *watched, QEvent *event) {
    if (watched == text_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !text_->hasSelectedText())
        markRead();
    return QWidget::eventFilter(watched, event);
}

void ClientOperatorSosMessageCard::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) markRead();
    QWidget::mouseReleaseEvent(event);
}

void ClientOperatorSosMessageCard::markRead() {
    if (props_.unread) invokeCallback(props_.onMarkRead);
}

void ClientOperatorSosMessageCard::paintEvent(QPaintEvent *) {
    const VexoThemeData &theme = theme_.data();
    const VexoColorScheme &colors = theme.colorScheme();
    const qreal radius = theme.radii().medium;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(props_.unread ? colors.accent : colors.border, 1));
    painter.setBrush(background());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    const int padding = theme.spacing().sm;
    VexoIcon::paint(painter, QRectF(padding, padding, sosIconSize, sosIconSize), VexoIcon::sos, sosIconSize,
                    colors.danger);
}

// ----- ClientOperatorSosPage

ClientOperatorSosPage::ClientOperatorSosPage(ClientOperatorSosController &controller,
                                             DirectoryRepository &directory, QWidget *parent)
    : QWidget(parent), controller_(controller), directory_(&directory) {
    setObjectName(QStringLiteral("client-operator-sos-page"));
    const VexoThemeData &theme = theme_.data();
    title_ = new QLabel(QStringLiteral("SOS сообщения"), this);
    clearAll_ = new VexoIconButton({.glyph = VexoIcon::deleteItem,
                                    .iconSize = 18,
                                    .tooltip = QStringLiteral("Удалить все сообщения"),
                                    .key = clearAllKey},
                                   this);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->addWidget(title_, 1);
    header->addWidget(clearAll_);

    cards_ = new QWidget;
    cardsLayout_ = new QVBoxLayout(cards_);
    cardsLayout_->setContentsMargins(0, 0, 0, 0);
    cardsLayout_->setSpacing(cardGap);
    cardsLayout_->addStretch(1);
    list_ = new QScrollArea(this);
    list_->setObjectName(listKey);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setWidgetResizable(true);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setWidget(cards_);
    list_->viewport()->setAutoFillBackground(false);
    cards_->setAutoFillBackground(false);

    empty_ = new QLabel(QStringLiteral("Нет SOS сообщений"), this);
    empty_->setObjectName(emptyKey);
    empty_->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(theme.spacing().md, theme.spacing().md, theme.spacing().md,
                               theme.spacing().md);
    layout->setSpacing(theme.spacing().sm);
    layout->addLayout(header);
    layout->addWidget(list_, 1);
    layout->addWidget(empty_, 1);

    controller_.changes().listen(lifetime_, alive_.guard([this](const std::monostate &) { rebuild(); }));
    subscribeDirectory();
    restyle();
    rebuild();
}

ClientOperatorSosPage::~ClientOperatorSosPage() = default;

void ClientOperatorSosPage::setDirectory(DirectoryRepository &directory) {
    if (&directory == directory_) return;
    directory_ = &directory;
    subscribeDirectory();
    rebuild();
}

void ClientOperatorSosPage::subscribeDirectory() {
    directorySubscription_.cancel().ignore();
    directorySubscription_ =
        directory_->snapshots().listen(alive_.guard([this](const DirectorySnapshot &) { rebuild(); }));
}

void ClientOperatorSosPage::rebuild() {
    QList<OperatorSosMessage> messages = controller_.snapshot().messages();
    std::reverse(messages.begin(), messages.end());
    const SosDirectoryLookup lookup = SosDirectoryLookup::of(directory_->snapshot());

    auto props = clearAll_->props();
    props.onPressed = messages.isEmpty() ? std::function<void()>() : [this] { controller_.clear(); };
    clearAll_->setProps(std::move(props));

    std::vector<ClientOperatorSosMessageCard::Props> cards;
    for (const OperatorSosMessage &message : messages) {
        QStringList details;
        const OperatorSosCallContext &context = message.callContext();
        if (const auto campaign = sosDirectoryTitle(context.campaignId, lookup.campaigns))
            details << QStringLiteral("Кампания: ") + *campaign;
        if (const auto queue = sosDirectoryTitle(context.queueId, lookup.queues))
            details << QStringLiteral("Очередь: ") + *queue;
        if (const QString phone = context.phone.value_or(QString()).trimmed(); !phone.isEmpty())
            details << QStringLiteral("Телефон: ") + phone;
        const QString id = message.messageId();
        cards.push_back({.senderLabel = sosSenderLabel(message, lookup),
                         .text = message.body(),
                         .details = details,
                         .sentAt = sosSentAtText(message.sentAt()),
                         .unread = message.incoming() && !message.read(),
                         .onMarkRead = [this, id] { controller_.markRead(id); },
                         .onDelete = [this, id] { controller_.removeMessage(id); },
                         .key = cardKeyPrefix + id});
    }
    // A change elsewhere in the chat's sources (another directory revision, a notification of
    // sending) often shows the same cards: those are kept, with their selection.
    const bool same = std::equal(
        cards.begin(), cards.end(), shown_.begin(), shown_.end(),
        [](const ClientOperatorSosMessageCard::Props &a, const ClientOperatorSosMessageCard::Props &b) {
            return a.key == b.key && a.senderLabel == b.senderLabel && a.text == b.text &&
                   a.details == b.details && a.sentAt == b.sentAt && a.unread == b.unread;
        });
    if (!same) {
        while (cardsLayout_->count() > 1) {
            QLayoutItem *item = cardsLayout_->takeAt(0);
            // Later: the card may be the one whose callback brought us here.
            if (QWidget *card = item->widget()) {
                card->hide();
                card->setObjectName(QString());
                card->deleteLater();
            }
            delete item;
        }
        int index = 0;
        for (const ClientOperatorSosMessageCard::Props &props : cards)
            cardsLayout_->insertWidget(index++, new ClientOperatorSosMessageCard(props, cards_));
        shown_ = std::move(cards);
    }
    list_->setVisible(!messages.isEmpty());
    empty_->setVisible(messages.isEmpty());
}

void ClientOperatorSosPage::restyle() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    styleLabel(title_, type.title.withColor(theme.colorScheme().textPrimary));
    styleLabel(empty_, type.body.withColor(theme.colorScheme().textSecondary));
}

bool ClientOperatorSosPage::event(QEvent *event) {
    if (theme_.refreshOn(event)) restyle();
    return QWidget::event(event);
}

}  // namespace vexo
