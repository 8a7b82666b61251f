#include "apps/vexo/calling_pane/application_sip_status_segment.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextLayout>

#include "apps/vexo/calling_session/application_calling_session.h"
#include "apps/vexo/calling_session/application_calling_session_controller.h"

namespace vexo {

namespace {

constexpr int labelLines = 2;

// `text` laid out in `width`, kept to two lines with the rest of the second one elided.
QString twoLinesElided(const QString &text, const QFont &font, int width) {
    if (width <= 0) return text;
    QTextLayout layout(text, font);
    layout.beginLayout();
    int shownUpTo = 0;
    QStringList lines;
    for (int i = 0; i < labelLines - 1; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
        shownUpTo = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (shownUpTo >= text.size()) return lines.join(u'\n');
    lines << QFontMetrics(font).elidedText(text.mid(shownUpTo).trimmed(), Qt::ElideRight, width);
    return lines.join(u'\n');
}

}  // namespace

QColor sipStatusColor(VexoCallingStatusKind kind, const VexoColorScheme &colors) {
    switch (kind) {
        case VexoCallingStatusKind::ready:
            return colors.success;
        case VexoCallingStatusKind::connecting:
        case VexoCallingStatusKind::recovering:
            return colors.warning;
        case VexoCallingStatusKind::failed:
            return colors.danger;
        case VexoCallingStatusKind::stopped:
            break;
    }
    return colors.textSecondary;
}

QString sipStatusText(const VexoCallingFooterSnapshot &footer) {
    return footer.signalingLine.label + QStringLiteral(": ") + footer.signalingLine.stateName +
           QStringLiteral("; ") + footer.registrationLine.label + QStringLiteral(": ") +
           footer.registrationLine.stateName;
}

// ----- SipStatusContent

SipStatusContent::SipStatusContent(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    badge_ = new QLabel(QStringLiteral("SIP"), this);
    badge_->setObjectName(badgeKey);
    badge_->setAlignment(Qt::AlignCenter);
    label_ = new QLabel(this);
    label_->setObjectName(labelKey);
    label_->setTextFormat(Qt::PlainText);
    label_->setMinimumWidth(0);
    label_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(theme_.data().spacing().xs);
    row->addWidget(badge_, 0, Qt::AlignVCenter);
    row->addWidget(label_, 1, Qt::AlignVCenter);
    apply();
}

void SipStatusContent::setProps(Props props) {
    if (props == props_) return;
    props_ = std::move(props);
    apply();
}

QString SipStatusContent::shownLabel() const {
    return label_->text();
}

void SipStatusContent::apply() {
    const VexoThemeData &theme = theme_.data();
    const VexoTextTheme &type = theme.toolkitTheme().typography();
    setToolTip(props_.statusText);
    QFont badgeFont = type.caption.font();
    badgeFont.setBold(true);
    badge_->setFont(badgeFont);
    badge_->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: 3px; "
                                         "padding: 0px 3px; }")
                              .arg(props_.statusColor.name(QColor::HexArgb)));
    label_->setFont(type.caption.font());
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, props_.statusColor);
    label_->setPalette(palette);
    relayoutLabel();
}

void SipStatusContent::relayoutLabel() {
    label_->setText(twoLinesElided(props_.label, label_->font(), label_->width()));
}

void SipStatusContent::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    relayoutLabel();
}

bool SipStatusContent::event(QEvent *event) {
    if (theme_.refreshOn(event)) apply();
    if (event->type() == QEvent::LayoutRequest) relayoutLabel();
    return QWidget::event(event);
}

// ----- CallingFooterStatus

CallingFooterStatus::CallingFooterStatus(QString label, std::shared_ptr<ApplicationCallingSession> session,
                                         QWidget *parent)
    : QWidget(parent), label_(std::move(label)), session_(std::move(session)) {
    content_ = new SipStatusContent({}, this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
    subscribe();
}

CallingFooterStatus::~CallingFooterStatus() = default;

void CallingFooterStatus::setSession(std::shared_ptr<ApplicationCallingSession> session) {
    if (session == session_) return;
    subscription_.cancel().ignore();
    session_ = std::move(session);
    subscribe();
}

void CallingFooterStatus::setLabel(QString label) {
    label_ = std::move(label);
    apply();
}

void CallingFooterStatus::subscribe() {
    VexoCallingController &controller = session_->callingController();
    state_ = controller.viewState();
    subscription_ = controller.viewStates().listen([this](const VexoCallingViewState &state) {
        state_ = state;
        apply();
    });
    apply();
}

void CallingFooterStatus::apply() {
    const VexoColorScheme &colors = theme_.data().colorScheme();
    content_->setProps({.label = label_,
                        .statusColor = sipStatusColor(state_.footer.overall, colors),
                        .statusText = sipStatusText(state_.footer)});
}

bool CallingFooterStatus::event(QEvent *event) {
    if (theme_.refreshOn(event)) apply();
    return QWidget::event(event);
}

// ----- ApplicationSipStatusSegment

ApplicationSipStatusSegment::ApplicationSipStatusSegment(
    QString label, std::shared_ptr<ApplicationCallingSessionController> controller, QWidget *parent)
    : QWidget(parent), label_(std::move(label)), controller_(std::move(controller)) {
    setObjectName(segmentKey);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    subscription_ = controller_->snapshots().listen(
        [this](const ApplicationCallingSessionSnapshot &snapshot) { rebuild(snapshot); });
    rebuild(controller_->snapshot());
}

ApplicationSipStatusSegment::~ApplicationSipStatusSegment() = default;

SipStatusContent *ApplicationSipStatusSegment::content() const {
    return footer_ != nullptr ? footer_->content() : waiting_;
}

void ApplicationSipStatusSegment::rebuild(const ApplicationCallingSessionSnapshot &snapshot) {
    starting_ = snapshot.starting;
    if (snapshot.session) {
        delete waiting_;
        waiting_ = nullptr;
        if (footer_ == nullptr) {
            footer_ = new CallingFooterStatus(label_, snapshot.session, this);
            layout()->addWidget(footer_);
            footer_->show();
        } else {
            footer_->setSession(snapshot.session);
        }
        return;
    }
    delete footer_;
    footer_ = nullptr;
    const VexoColorScheme &colors = theme_.data().colorScheme();
    SipStatusContent::Props props{
        .label = label_,
        .statusColor = starting_ ? colors.warning : colors.danger,
        .statusText = starting_ ? QStringLiteral("Подключение SIP") : QStringLiteral("SIP не подключён")};
    if (waiting_ == nullptr) {
        waiting_ = new SipStatusContent(std::move(props), this);
        layout()->addWidget(waiting_);
        waiting_->show();
    } else {
        waiting_->setProps(std::move(props));
    }
}

bool ApplicationSipStatusSegment::event(QEvent *event) {
    if (theme_.refreshOn(event)) rebuild(controller_->snapshot());
    return QWidget::event(event);
}

}  // namespace vexo
