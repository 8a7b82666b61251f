// Both listen-in views and the parts they share.

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "client_operator/spy/client_operator_spy_controller.h"
#include "client_operator/spy/ui/client_operator_spy_calling_view.h"
#include "client_operator/spy/ui/client_operator_spy_format.h"
#include "client_operator/spy/ui/client_operator_spy_preview_overlay.h"
#include "client_operator/spy/ui/client_operator_spy_style.h"
#include "platform/async/lifetime.h"
#include "platform/async/scheduler.h"
#include "platform/async/timer.h"
#include "platform/text/text.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/controls/vexo_progress.h"
#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_animation.h"
#include "vexo_ui/foundation/vexo_icon.h"
#include "vexo_ui/foundation/vexo_text_style.h"
#include "vexo_ui/foundation/vexo_theme.h"
#include "vexo_ui/table/vexo_scroll_bar.h"
#include "vexo_ui/table/vexo_scroll_controller.h"

namespace vexo {

namespace {

QString lookupKey(const QString &id) {
    return text::trim(id).toLower();
}

// The directory by lower-cased id, rebuilt for every snapshot.
class SpyDirectoryIndex {
public:
    SpyDirectoryIndex() = default;
    explicit SpyDirectoryIndex(const DirectorySnapshot &snapshot) {
        for (const auto &user : snapshot.users().values()) users_.insert(lookupKey(user.id), user);
        for (const auto &queue : snapshot.queues().values()) queues_.insert(lookupKey(queue.id), queue);
        for (const auto &campaign : snapshot.inboundCampaigns().values())
            inbound_.insert(lookupKey(campaign.id), campaign);
        for (const auto &campaign : snapshot.outboundCampaigns().values())
            outbound_.insert(lookupKey(campaign.id), campaign);
    }

    const DirectoryUser *user(const QString &id) const { return find(users_, id); }
    const DirectoryQueue *queue(const QString &id) const { return find(queues_, id); }
    const DirectoryInboundCampaign *inboundCampaign(const QString &id) const { return find(inbound_, id); }
    const DirectoryOutboundCampaign *outboundCampaign(const QString &id) const { return find(outbound_, id); }

private:
    template <class T>
    static const T *find(const QHash<QString, T> &map, const QString &id) {
        const auto found = map.constFind(lookupKey(id));
        return found == map.constEnd() ? nullptr : &*found;
    }

    QHash<QString, DirectoryUser> users_;
    QHash<QString, DirectoryQueue> queues_;
    QHash<QString, DirectoryInboundCampaign> inbound_;
    QHash<QString, DirectoryOutboundCampaign> outbound_;
};

// The title of a directory entry, or the id when the entry is unknown or has a blank title.
template <class T>
QString titleOr(const T *entry, const QString &id) {
    if (entry == nullptr) return id;
    const QString title = text::trim(entry->title);
    return title.isEmpty() ? id : title;
}

QString spyPartyLabel(const std::optional<ClientMonitoredParty> &party, const SpyDirectoryIndex &index) {
    if (!party) return QStringLiteral("Участник не указан");
    if (party->kind() == ClientMonitoredPartyKind::phone) return party->value();
    const DirectoryUser *user = index.user(party->value());
    const QString name = user != nullptr ? text::trim(user->name) : QString();
    return name.isEmpty() ? party->value() : name;
}

QString spyCallDetails(const ClientMonitoredCall &call, const SpyDirectoryIndex &index) {
    QStringList parts;
    if (const auto &campaign = call.campaign()) {
        const QString &id = campaign->campaignId();
        parts.append(campaign->kind() == ClientMonitoredCampaignKind::outbound
                         ? titleOr(index.outboundCampaign(id), id)
                         : titleOr(index.inboundCampaign(id), id));
    }
    if (const auto &queueId = call.queueId()) parts.append(titleOr(index.queue(*queueId), *queueId));
    return parts.join(QStringLiteral(" · "));
}

// The styles every part reads, taken from the theme once per build.
struct SpyLook {
    const VexoColorScheme *scheme;
    ClientOperatorSpyStyle style;
    VexoTextStyle body;
    VexoTextStyle strong;
    VexoTextStyle title;
    VexoTextStyle secondary;
    VexoTextStyle small;
    VexoTextStyle mono;
    VexoTextStyle monoSmall;

    explicit SpyLook(const VexoThemeData &theme) : scheme(&theme.colorScheme()) {
        const VexoTextTheme &type = theme.toolkitTheme().typography();
        body = type.body.withColor(scheme->textPrimary);
        strong = type.bodyStrong.withColor(scheme->textPrimary);
        title = type.subtitle.withColor(scheme->textPrimary);
        secondary = type.body.withColor(scheme->textSecondary);
        small = type.caption.withColor(scheme->textSecondary);
        mono = vexoMonospaceTextStyle(type.body).withColor(scheme->textPrimary);
        monoSmall = vexoMonospaceTextStyle(type.caption).withColor(scheme->textSecondary);
    }
};

// A text in a style; at most `maxLines` lines, the last cut with an ellipsis.
class SpyText : public QLabel {
public:
    SpyText(QString text, const VexoTextStyle &style, const QString &key, int maxLines = 1,
            Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
        : full_(std::move(text)), maxLines_(maxLines) {
        setObjectName(key);
        setFont(style.font());
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, style.color);
        setPalette(palette);
        setAlignment(alignment);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        relayout(std::max(1, width()));
    }

    const QString &fullText() const { return full_; }
    void setFullText(const QString &text) {
        if (text == full_) return;
        full_ = text;
        relayout(std::max(1, width()));
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(full_), metrics.height() * lines_};
    }
    QSize minimumSizeHint() const override { return {0, QFontMetrics(font()).height() * lines_}; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        relayout(std::max(1, width()));
    }

private:
    void relayout(int width) {
        // Before the first layout the width is unknown: the text is shown whole. One line is only
        // cut, so that its blanks stay.
        QStringList lines{full_};
        if (width > 1 && maxLines_ == 1)
            lines = {QFontMetrics(font()).elidedText(full_, Qt::ElideRight, width)};
        else if (width > 1)
            lines = vexoTextLines(full_, font(), width, maxLines_);
        const int count = static_cast<int>(std::max<qsizetype>(1, lines.size()));
        setText(lines.join(u'\n'));
        if (count != lines_) {
            lines_ = count;
            setFixedHeight(QFontMetrics(font()).height() * lines_);
        } else if (height() != QFontMetrics(font()).height() * lines_) {
            setFixedHeight(QFontMetrics(font()).height() * lines_);
        }
    }

    QString full_;
    int maxLines_;
    int lines_ = 0;
};

// A glyph drawn by hand, so that it can grow without moving anything around it.
class SpyGlyph : public QWidget {
public:
    // `room` around the glyph lets it grow without being cut.
    SpyGlyph(char16_t glyph, int size, std::optional<QColor> color = {}, int room = 0)
        : glyph_(glyph), size_(size), color_(std::move(color)) {
        setFixedSize(size + 2 * room, size + 2 * room);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    QSize sizeHint() const override { return size(); }

    void setScale(double scale) {
        scale_ = scale;
        setProperty("iconScale", scale);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor color = color_.value_or(palette().color(QPalette::WindowText));
        if (!color_)
            if (auto *button = dynamic_cast<VexoIconButton *>(parentWidget())) color = button->iconColor();
        const QPointF centre = QRectF(rect()).center();
        painter.translate(centre);
        painter.scale(scale_, scale_);
        painter.translate(-centre);
        VexoIcon::paint(painter, QRectF(rect()), glyph_, size_, color);
    }

private:
    char16_t glyph_;
    int size_;
    std::optional<QColor> color_;
    double scale_ = 1.0;
};

// Something that runs a clock once a second while it is shown and reads now once per tick.
class SecondTicker {
public:
    explicit SecondTicker(std::function<void(const DateTime &)> onTick) : onTick_(std::move(onTick)) {}

    void shown() {
        auto &scheduler = async::Scheduler::current();
        timer_ = scheduler.schedulePeriodic(std::chrono::seconds(1), [this] { tick(); });
        tick();
    }
    void hidden() { timer_.cancel(); }
    bool running() const { return timer_.isActive(); }
    void tick() { onTick_(async::Scheduler::current().now()); }

private:
    std::function<void(const DateTime &)> onTick_;
    async::Timer timer_;
};

// SpyElapsedText: the time since the listen-in connected.
class SpyElapsedText : public SpyText {
public:
    SpyElapsedText(std::optional<DateTime> establishedAt, const SpyLook &look)
        : SpyText(QString(), vexoMonospaceTextStyle(look.title), QStringLiteral("operator-spy-elapsed"), 1,
                  Qt::AlignCenter),
          establishedAt_(std::move(establishedAt)),
          ticker_([this](const DateTime &now) { show(now); }) {
        ticker_.tick();
    }

protected:
    void showEvent(QShowEvent *event) override {
        SpyText::showEvent(event);
        ticker_.shown();
    }
    void hideEvent(QHideEvent *event) override {
        ticker_.hidden();
        SpyText::hideEvent(event);
    }

private:
    void show(const DateTime &now) {
        setFullText(formatSpyDuration(establishedAt_ ? now.difference(*establishedAt_) : Duration::zero()));
    }

    std::optional<DateTime> establishedAt_;
    SecondTicker ticker_;
};

// One call of the colleague.
class SpyCallCard : public QWidget {
public:
    SpyCallCard(const ClientMonitoredCall &call, const SpyDirectoryIndex &index, const SpyLook &look)
        : since_(call.answeredAt() ? call.answeredAt() : call.createdAt()),
          background_(look.scheme->surfaceSunken),
          border_(look.scheme->border),
          radius_(look.style.cardRadius) {
        setObjectName(QStringLiteral("operator-spy-call-") + call.callId());
        auto *column = new QVBoxLayout(this);
        const int pad = look.style.cardPadding;
        column->setContentsMargins(pad, pad, pad, pad);
        column->setSpacing(look.style.cardGap);
        auto *first = new QHBoxLayout;
        first->setSpacing(0);
        auto *direction =
            new SpyText(call.inbound() ? QStringLiteral("Входящий · ") : QStringLiteral("Исходящий · "),
                        look.body, QStringLiteral("operator-spy-call-direction"));
        direction->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        direction->setFixedWidth(QFontMetrics(direction->font()).horizontalAdvance(direction->fullText()));
        first->addWidget(direction);
        first->addWidget(new SpyText(spyPartyLabel(call.party(), index), look.strong,
                                     QStringLiteral("operator-spy-call-party")),
                         1);
        elapsed_ = new SpyText(QString(), look.mono, QStringLiteral("operator-spy-call-elapsed"), 1,
                               Qt::AlignRight | Qt::AlignVCenter);
        elapsed_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        first->addSpacing(look.style.gap);
        first->addWidget(elapsed_);
        column->addLayout(first);
        const QString details = spyCallDetails(call, index);
        if (!details.isEmpty())
            column->addWidget(
                new SpyText(details, look.secondary, QStringLiteral("operator-spy-call-details")));
        if (call.createdAt())
            column->addWidget(new SpyText(formatSpyDateTime(*call.createdAt()), look.monoSmall,
                                          QStringLiteral("operator-spy-call-created")));
    }

    void setNow(const DateTime &now) {
        elapsed_->setFullText(formatSpyDuration(since_ ? now.difference(*since_) : Duration::zero()));
        // A pixel to spare: the advance is rounded, the cut is measured exactly.
        elapsed_->setMinimumWidth(QFontMetrics(elapsed_->font()).horizontalAdvance(elapsed_->fullText()) + 2);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(border_, 1));
        painter.setBrush(background_);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }

private:
    std::optional<DateTime> since_;
    QColor background_;
    QColor border_;
    int radius_;
    SpyText *elapsed_ = nullptr;
};

// LiveSpyCallList: the cards, repainted once a second with one reading of now for all. More cards
// than fit scroll under the kit's scrollbar, which shows only then.
class LiveSpyCallList : public QWidget {
public:
    LiveSpyCallList(const QList<ClientMonitoredCall> &calls, const SpyDirectoryIndex &index,
                    const SpyLook &look)
        : gap_(look.style.gap), ticker_([this](const DateTime &now) {
              for (SpyCallCard *card : cards_) card->setNow(now);
          }) {
        setObjectName(QStringLiteral("operator-spy-calls"));
        inner_ = new QWidget(this);
        auto *column = new QVBoxLayout(inner_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(look.style.cardGap);
        for (const ClientMonitoredCall &call : calls) {
            auto *card = new SpyCallCard(call, index, look);
            cards_.append(card);
            column->addWidget(card);
        }
        bar_ = new VexoScrollBar({.orientation = Qt::Vertical,
                                  .controller = &scroll_,
                                  .key = QStringLiteral("operator-spy-calls-scrollbar")},
                                 this);
        scroll_.attach(this, [] {});
        scroll_.changes().listen(lifetime_, [this](const VexoScrollPosition &) { place(); });
        ticker_.tick();
    }
    ~LiveSpyCallList() override { scroll_.detach(this); }

    QSize minimumSizeHint() const override { return {0, 0}; }
    QSize sizeHint() const override { return inner_->sizeHint(); }

protected:
    void showEvent(QShowEvent *event) override {
        QWidget::showEvent(event);
        ticker_.shown();
    }
    void hideEvent(QHideEvent *event) override {
        ticker_.hidden();
        QWidget::hideEvent(event);
    }
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        const int content = inner_->sizeHint().height();
        scroll_.setExtents(this, content, height());
        place();
    }
    void wheelEvent(QWheelEvent *event) override {
        if (scroll_.maxOffset() <= 0) return QWidget::wheelEvent(event);
        scroll_.scrollBy(-event->angleDelta().y() / 120.0 * bar_->props().wheelStep);
        event->accept();
    }

private:
    void place() {
        const int content = inner_->sizeHint().height();
        const bool scrolling = content > height();
        const int barWidth = bar_->sizeHint().width();
        bar_->setVisible(scrolling);
        bar_->setGeometry(width() - barWidth, 0, barWidth, height());
        const int innerWidth = scrolling ? width() - barWidth - gap_ : width();
        inner_->setGeometry(0, -static_cast<int>(std::lround(scroll_.offset())), innerWidth, content);
    }

    int gap_;
    QWidget *inner_ = nullptr;
    VexoScrollBar *bar_ = nullptr;
    QList<SpyCallCard *> cards_;
    VexoScrollController scroll_;
    async::Lifetime lifetime_;
    SecondTicker ticker_;
};

// SpyStaleBanner: the calls shown are from the last load that succeeded.
class SpyStaleBanner : public QWidget {
public:
    SpyStaleBanner(const std::optional<DateTime> &lastUpdatedAt, const SpyLook &look)
        : background_(look.scheme->warningSoft),
          edge_(look.scheme->warning),
          radius_(look.style.bannerRadius) {
        setObjectName(QStringLiteral("operator-spy-stale-banner"));
        auto *row = new QHBoxLayout(this);
        const int pad = look.style.bannerPadding;
        row->setContentsMargins(pad, pad, pad, pad);
        row->setSpacing(look.style.gap);
        row->addWidget(new SpyGlyph(VexoIcon::warning, look.style.iconSize, look.scheme->warning));
        row->addWidget(new SpyText(lastUpdatedAt ? QStringLiteral("Данные временно не обновляются · ") +
                                                       formatSpyClock(*lastUpdatedAt)
                                                 : QStringLiteral("Данные временно не обновляются."),
                                   look.body, QStringLiteral("operator-spy-stale")),
                       1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(edge_, 1));
        painter.setBrush(background_);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
    }

private:
    QColor background_;
    QColor edge_;
    int radius_;
};

// SpyMessage: an icon over a centred text, with an action below when one is given.
QWidget *spyMessage(char16_t glyph, QColor glyphColor, const QString &message, const SpyLook &look,
                    const QString &actionLabel = {}, std::function<void()> action = {}) {
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("operator-spy-message"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(look.style.gap);
    column->addStretch();
    column->addWidget(new SpyGlyph(glyph, look.style.messageIcon, std::move(glyphColor)), 0,
                      Qt::AlignHCenter);
    column->addWidget(new SpyText(message, look.secondary, QStringLiteral("operator-spy-message-text"), 2,
                                  Qt::AlignCenter));
    if (action)
        column->addWidget(new VexoButton({.text = actionLabel,
                                          .onPressed = std::move(action),
                                          .variant = VexoButtonVariant::secondary,
                                          .key = QStringLiteral("operator-spy-retry")}),
                          0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

// SpyCallsBody: the colleague's calls as the last loads left them.
void addCallsBody(QVBoxLayout *column, const ClientOperatorSpyState &state, const SpyDirectoryIndex &index,
                  const SpyLook &look, std::function<void()> retry) {
    const auto status = state.refreshStatus();
    if (status == ClientOperatorSpyRefreshStatus::loading && !state.lastUpdatedAt()) {
        auto *ring = new VexoProgressRing(
            {.size = look.style.bigRingSize, .key = QStringLiteral("operator-spy-calls-loading")});
        column->addStretch(1);
        column->addWidget(ring, 0, Qt::AlignHCenter);
        column->addStretch(1);
        return;
    }
    if (status == ClientOperatorSpyRefreshStatus::failed && !state.lastUpdatedAt()) {
        column->addWidget(spyMessage(VexoIcon::errorBadge, look.scheme->danger,
                                     QStringLiteral("Не удалось получить список активных вызовов."), look,
                                     QStringLiteral("Повторить"), std::move(retry)),
                          1);
        return;
    }
    if (status == ClientOperatorSpyRefreshStatus::stale)
        column->addWidget(new SpyStaleBanner(state.lastUpdatedAt(), look));
    if (state.calls().isEmpty()) {
        column->addWidget(spyMessage(VexoIcon::emptyCalls, look.scheme->textMuted,
                                     QStringLiteral("Активных вызовов нет"), look),
                          1);
        return;
    }
    column->addWidget(new LiveSpyCallList(state.calls(), index, look), 1);
    if (state.lastUpdatedAt())
        column->addWidget(new SpyText(QStringLiteral("Обновлено: ") + formatSpyClock(*state.lastUpdatedAt()),
                                      look.monoSmall, QStringLiteral("operator-spy-updated")));
}

// The refresh button of both views: a ring instead of its icon while a load runs.
QWidget *refreshButton(const std::shared_ptr<ClientOperatorSpyController> &controller,
                       const ClientOperatorSpyState &state, const SpyLook &look, const char *key) {
    const bool loading = state.refreshStatus() == ClientOperatorSpyRefreshStatus::loading;
    std::weak_ptr<ClientOperatorSpyController> weak = controller;
    return new VexoIconButton(
        {.glyph = VexoIcon::refresh,
         .icon = loading ? new VexoProgressRing({.size = look.style.ringSize}) : nullptr,
         .iconSize = look.style.iconSize,
         .tooltip = QStringLiteral("Обновить список вызовов"),
         .onPressed = loading ? std::function<void()>()
                              : [weak] {
                                    if (auto spy = weak.lock()) spy->refresh().ignore();
                                },
         .size = look.style.iconButton,
         .key = QString::fromLatin1(key)});
}

// A button's content: a ring beside the text while its operation runs.
QWidget *busyLeading(bool busy, const SpyLook &look, const QColor &color) {
    if (!busy) return nullptr;
    return new VexoProgressRing({.size = look.style.ringSize, .color = color});
}

// SpyMicrophoneModeButton: listening only, or talking to the observed operator; it grows with the
// listener's voice while talking.
class SpyMicrophoneModeButton : public VexoIconButton {
public:
    SpyMicrophoneModeButton(const std::shared_ptr<ClientOperatorSpyController> &controller,
                            const ClientOperatorSpyState &state, const SpyLook &look)
        : VexoIconButton(props(controller, state, look)), style_(look.style) {
        whisper_ = state.mode() == VexoSupervisorSpyMode::whisperToOperator;
        if (state.modePending()) return;
        glyph_ = findChild<SpyGlyph *>(QString(), Qt::FindDirectChildrenOnly);
        if (glyph_ == nullptr || !whisper_) return;
        motion_ = std::make_unique<VexoAnimation>(async::Scheduler::current(), style_.levelMotion,
                                                  VexoCurve::easeOut, [this] { step(); });
        target_ = scaleFor(controller->microphoneLevel());
        from_ = target_;
        glyph_->setScale(target_);
        levels_ = controller->microphoneLevels().listen([this](const double &level) { follow(level); });
    }

private:
    static Props props(const std::shared_ptr<ClientOperatorSpyController> &controller,
                       const ClientOperatorSpyState &state, const SpyLook &look) {
        const bool whisper = state.mode() == VexoSupervisorSpyMode::whisperToOperator;
        std::weak_ptr<ClientOperatorSpyController> weak = controller;
        QWidget *icon = state.modePending()
                            ? static_cast<QWidget *>(new VexoProgressRing({.size = look.style.ringSize}))
                            : new SpyGlyph(whisper ? VexoIcon::microphone : VexoIcon::microphoneOff,
                                           look.style.iconSize, std::nullopt, look.style.glyphRoom);
        if (!state.modePending()) icon->setObjectName(QStringLiteral("operator-spy-microphone-mode-icon"));
        return {.icon = icon,
                .iconSize = look.style.iconSize,
                .tooltip = whisper ? QStringLiteral("Вернуться в режим только прослушивания")
                                   : QStringLiteral("Говорить наблюдаемому оператору"),
                .onPressed = canChangeMode(state) ? std::function<void()>([weak] {
                    if (auto spy = weak.lock()) spy->toggleMicrophoneMode().ignore();
                })
                                                  : std::function<void()>(),
                .size = look.style.iconButton,
                .selected = whisper,
                .key = QStringLiteral("operator-spy-microphone-mode")};
    }

    double scaleFor(double level) const {
        const double clamped = std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
        return 1.0 + style_.levelScale * clamped;
    }
    double current() const {
        return from_ + (target_ - from_) * (motion_->isRunning() ? motion_->value() : 1.0);
    }
    void follow(double level) {
        from_ = current();
        target_ = scaleFor(level);
        motion_->start();
        step();
    }
    void step() { glyph_->setScale(current()); }

    ClientOperatorSpyStyle style_;
    bool whisper_ = false;
    SpyGlyph *glyph_ = nullptr;
    double from_ = 1.0;
    double target_ = 1.0;
    std::unique_ptr<VexoAnimation> motion_;
    async::StreamSubscription levels_;
};

// The circle with the colleague's initials.
class SpyAvatar : public QWidget {
public:
    SpyAvatar(const QString &title, const SpyLook &look)
        : background_(look.scheme->accentSoft), foreground_(look.scheme->accent) {
        setFixedSize(look.style.avatar, look.style.avatar);
        QStringList words = title.split(u' ', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i)
            initials_ += words[i].left(1).toUpper();
        VexoTextStyle style = look.strong;
        style.pixelSize = look.style.avatarTextSize;
        font_ = style.font();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background_);
        painter.drawEllipse(QRectF(rect()));
        painter.setPen(foreground_);
        painter.setFont(font_);
        painter.drawText(rect(), Qt::AlignCenter, initials_);
    }

private:
    QColor background_;
    QColor foreground_;
    QFont font_;
    QString initials_;
};

// What both views share: the controller and directory they follow, and a rebuild of their content
// after every change, run as a microtask so that a press never deletes the button it came from.
class SpyViewCore {
public:
    using Build = std::function<void(QWidget *content, const ClientOperatorSpyState &state,
                                     const SpyDirectoryIndex &index, const SpyLook &look)>;

    SpyViewCore(QWidget *owner, std::shared_ptr<ClientOperatorSpyController> controller,
                std::shared_ptr<DirectoryRepository> directory, Build build)
        : owner_(owner),
          controller_(std::move(controller)),
          directory_(std::move(directory)),
          build_(std::move(build)) {
        auto *layout = new QVBoxLayout(owner_);
        layout->setContentsMargins(0, 0, 0, 0);
        if (directory_) {
            index_ = SpyDirectoryIndex(directory_->snapshot());
            directory_->snapshots().listen(lifetime_, [this](const DirectorySnapshot &snapshot) {
                index_ = SpyDirectoryIndex(snapshot);
                post();
            });
        }
        controller_->states().listen(lifetime_, [this](const ClientOperatorSpyState &) { post(); });
        rebuild();
    }

    // Builds again when the event moved the owner under another theme.
    void refreshOn(const QEvent *event) {
        if (theme_.refreshOn(event)) rebuild();
    }

private:
    void post() {
        if (posted_) return;
        posted_ = true;
        async::Scheduler::current().postMicrotask(alive_.guard([this] {
            posted_ = false;
            rebuild();
        }));
    }
    void rebuild() {
        delete content_;
        content_ = new QWidget(owner_);
        owner_->layout()->addWidget(content_);
        build_(content_, controller_->state(), index_, SpyLook(theme_.data()));
        // A child added to a shown widget stays hidden until told otherwise.
        content_->show();
    }

    QWidget *owner_;
    std::shared_ptr<ClientOperatorSpyController> controller_;
    std::shared_ptr<DirectoryRepository> directory_;
    Build build_;
    SpyDirectoryIndex index_;
    VexoThemeCache theme_{owner_};
    QPointer<QWidget> content_;
    bool posted_ = false;
    async::Lifetime lifetime_;
    async::Alive alive_;
};

void buildPreview(QWidget *content, const std::shared_ptr<ClientOperatorSpyController> &controller,
                  const ClientOperatorSpyState &state, const SpyDirectoryIndex &index, const SpyLook &look) {
    if (!state.target()) return;
    const ClientOperatorSpyTarget &target = *state.target();
    auto *column = new QVBoxLayout(content);
    const int pad = look.style.padding;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(look.style.gap);

    auto *who = new QHBoxLayout;
    who->setSpacing(look.style.gap + look.style.cardGap);
    who->addWidget(new SpyAvatar(target.title(), look), 0, Qt::AlignTop);
    auto *names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(new SpyText(target.title(), look.title, QStringLiteral("operator-spy-target-title"),
                                 look.style.titleLines));
    if (target.phone())
        names->addWidget(
            new SpyText(*target.phone(), look.small, QStringLiteral("operator-spy-target-phone")));
    names->addStretch();
    who->addLayout(names, 1);
    column->addLayout(who);

    auto *header = new QHBoxLayout;
    header->addWidget(new SpyText(QStringLiteral("Текущие вызовы"), look.strong,
                                  QStringLiteral("operator-spy-calls-title")),
                      1);
    header->addWidget(refreshButton(controller, state, look, "operator-spy-preview-refresh"));
    column->addLayout(header);

    std::weak_ptr<ClientOperatorSpyController> weak = controller;
    addCallsBody(column, state, index, look, [weak] {
        if (auto spy = weak.lock()) spy->refresh().ignore();
    });

    const bool connecting = state.phase() == ClientOperatorSpyPhase::connecting;
    const bool canStart = state.phase() == ClientOperatorSpyPhase::preview && state.callingReady();
    column->addWidget(
        new VexoButton({.text = connecting ? QStringLiteral("Подключение") : QStringLiteral("Начать"),
                        .onPressed = canStart ? std::function<void()>([weak] {
                            if (auto spy = weak.lock()) spy->start().ignore();
                        })
                                              : std::function<void()>(),
                        .variant = VexoButtonVariant::primary,
                        .leading = busyLeading(connecting, look, look.scheme->onAccent),
                        .expand = true,
                        .height = look.style.buttonHeight,
                        .key = QStringLiteral("operator-spy-preview-start")}));
    if (state.phase() == ClientOperatorSpyPhase::preview && !state.callingReady())
        column->addWidget(new SpyText(QStringLiteral("Завершите текущие вызовы перед началом прослушивания."),
                                      look.small, QStringLiteral("operator-spy-preview-note"), 2,
                                      Qt::AlignCenter));
}

void buildCalling(QWidget *content, const std::shared_ptr<ClientOperatorSpyController> &controller,
                  const ClientOperatorSpyState &state, const SpyDirectoryIndex &index, const SpyLook &look) {
    if (!state.target()) return;
    auto *column = new QVBoxLayout(content);
    const int pad = look.style.padding;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(look.style.gap);

    auto *top = new QHBoxLayout;
    top->addWidget(new SpyMicrophoneModeButton(controller, state, look));
    top->addStretch(1);
    top->addWidget(new SpyGlyph(VexoIcon::holdTimer, look.style.iconSize, look.scheme->textSecondary));
    auto *elapsed = new SpyElapsedText(state.establishedAt(), look);
    elapsed->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    elapsed->setMinimumWidth(QFontMetrics(elapsed->font()).horizontalAdvance(QStringLiteral("000:00:00")));
    top->addWidget(elapsed);
    top->addStretch(1);
    top->addWidget(refreshButton(controller, state, look, "operator-spy-active-refresh"));
    column->addLayout(top);

    column->addWidget(
        new SpyText(QStringLiteral("Прослушивание"), look.small, QStringLiteral("operator-spy-caption")));
    column->addWidget(new SpyText(state.target()->title(), look.title,
                                  QStringLiteral("operator-spy-target-title"), look.style.titleLines));

    std::weak_ptr<ClientOperatorSpyController> weak = controller;
    addCallsBody(column, state, index, look, [weak] {
        if (auto spy = weak.lock()) spy->refresh().ignore();
    });

    const bool ending = state.phase() == ClientOperatorSpyPhase::ending;
    column->addWidget(
        new VexoButton({.text = ending ? QStringLiteral("Завершение") : QStringLiteral("Завершить"),
                        .onPressed = ending ? std::function<void()>() : std::function<void()>([weak] {
                            if (auto spy = weak.lock()) spy->end().ignore();
                        }),
                        .variant = VexoButtonVariant::danger,
                        .leadingGlyph = ending ? std::nullopt : std::optional<char16_t>(VexoIcon::callEnd),
                        .leading = busyLeading(ending, look, look.scheme->onAccent),
                        .expand = true,
                        .height = look.style.buttonHeight,
                        .key = QStringLiteral("operator-spy-end")}));
}

}  // namespace

struct ClientOperatorSpyPreviewOverlay::Impl : SpyViewCore {
    using SpyViewCore::SpyViewCore;
};

ClientOperatorSpyPreviewOverlay::ClientOperatorSpyPreviewOverlay(
    std::shared_ptr<ClientOperatorSpyController> controller, std::shared_ptr<DirectoryRepository> directory,
    QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("operator-spy-preview"));
    auto shared = controller;
    impl_ = std::make_unique<Impl>(
        this, std::move(controller), std::move(directory),
        [shared](QWidget *content, const ClientOperatorSpyState &state, const SpyDirectoryIndex &index,
                 const SpyLook &look) { buildPreview(content, shared, state, index, look); });
}

ClientOperatorSpyPreviewOverlay::~ClientOperatorSpyPreviewOverlay() = default;

bool ClientOperatorSpyPreviewOverlay::event(QEvent *event) {
    if (impl_) impl_->refreshOn(event);
    return QWidget::event(event);
}

struct ClientOperatorSpyCallingView::Impl : SpyViewCore {
    using SpyViewCore::SpyViewCore;
};

ClientOperatorSpyCallingView::ClientOperatorSpyCallingView(
    std::shared_ptr<ClientOperatorSpyController> controller, std::shared_ptr<DirectoryRepository> directory,
    QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("operator-spy-calling"));
    auto shared = controller;
    impl_ = std::make_unique<Impl>(
        this, std::move(controller), std::move(directory),
        [shared](QWidget *content, const ClientOperatorSpyState &state, const SpyDirectoryIndex &index,
                 const SpyLook &look) { buildCalling(content, shared, state, index, look); });
}

ClientOperatorSpyCallingView::~ClientOperatorSpyCallingView() = default;

bool ClientOperatorSpyCallingView::event(QEvent *event) {
    if (impl_) impl_->refreshOn(event);
    return QWidget::event(event);
}

VexoCallOverlayBuilder clientOperatorSpyOverlayBuilder() {
    return
        [](VexoCallOverlayController &, const std::shared_ptr<const VexoCallOverlayData> &data) -> QWidget * {
            const auto *preview = dynamic_cast<const ClientOperatorSpyPreviewOverlayData *>(data.get());
            if (preview == nullptr || !preview->controller) return nullptr;
            return new ClientOperatorSpyPreviewOverlay(preview->controller, preview->directory);
        };
}

}  // namespace vexo
