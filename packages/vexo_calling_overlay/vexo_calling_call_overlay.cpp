#include "vexo_calling_overlay/vexo_calling_call_overlay.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "vexo_calling_overlay/vexo_calling_call_overlay_data.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_text_lines.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

PulsingOverlayIcon::PulsingOverlayIcon(Props props, QWidget *parent) : QWidget(parent) {
    setFixedSize(style_.box, style_.box);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setProps(std::move(props));
}

PulsingOverlayIcon::~PulsingOverlayIcon() = default;

void PulsingOverlayIcon::setProps(Props props) {
    props_ = std::move(props);
    if (props_.pulsing && ring_ == nullptr) {
        ring_ = std::make_unique<VexoAnimation>(async::Scheduler::current(), style_.pulse, VexoCurve::linear,
                                                [this] { update(); });
        ring_->setRepeating(true);
        ring_->start();
    } else if (!props_.pulsing) {
        ring_.reset();
    }
    update();
}

double PulsingOverlayIcon::pulse() const {
    return ring_ != nullptr ? ring_->progress() : 0.0;
}

void PulsingOverlayIcon::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double radius = style_.circle / 2.0;
    if (ring_ != nullptr) {
        const double t = pulse();
        painter.save();
        painter.setOpacity(1.0 - t);
        painter.translate(centre);
        painter.scale(1.0 + style_.ringGrowth * t, 1.0 + style_.ringGrowth * t);
        painter.setPen(QPen(props_.foreground, style_.ringWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(), radius - style_.ringWidth / 2.0, radius - style_.ringWidth / 2.0);
        painter.restore();
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(props_.background);
    painter.drawEllipse(centre, radius, radius);
    VexoIcon::paint(painter, QRectF(rect()), props_.glyph, style_.iconSize, props_.foreground);
}

OverlayText::OverlayText(Props props, QWidget *parent) : QWidget(parent), props_(std::move(props)) {
    setObjectName(props_.key);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList OverlayText::lines() const {
    return vexoTextLines(props_.text, props_.style.font(), std::max(1, width()), props_.maxLines);
}

int OverlayText::heightForWidth(int width) const {
    const QFontMetrics metrics(props_.style.font());
    const auto count =
        vexoTextLines(props_.text, props_.style.font(), std::max(1, width), props_.maxLines).size();
    return static_cast<int>(std::max<qsizetype>(1, count)) * metrics.height();
}

QSize OverlayText::sizeHint() const {
    const QFontMetrics metrics(props_.style.font());
    return {metrics.horizontalAdvance(props_.text), metrics.height()};
}

QSize OverlayText::minimumSizeHint() const {
    return {0, QFontMetrics(props_.style.font()).height()};
}

void OverlayText::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(props_.style.color);
    vexoDrawTextLines(painter, rect(), props_.text, props_.style.font(), props_.maxLines, Qt::AlignHCenter);
}

VexoCallingCallOverlay::VexoCallingCallOverlay(std::shared_ptr<const VexoCallOverlayData> data,
                                               QWidget *parent)
    : QWidget(parent), data_(std::move(data)) {
    setObjectName(QStringLiteral("vexo-call-overlay-content"));
    build();
}

bool VexoCallingCallOverlay::event(QEvent *event) {
    if (theme_.refreshOn(event)) build();
    return QWidget::event(event);
}

namespace {

struct Party {
    QString title;
    QString subtitle;
};

}  // namespace

void VexoCallingCallOverlay::build() {
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) delete child;
    delete layout();
    const auto *incoming = dynamic_cast<const VexoIncomingCallOverlayData *>(data_.get());
    const auto *outgoing = dynamic_cast<const VexoOutgoingCallOverlayData *>(data_.get());
    const auto *result = dynamic_cast<const VexoCallResultOverlayData *>(data_.get());
    const auto *preview = dynamic_cast<const VexoCallPreviewOverlayData *>(data_.get());
    known_ = incoming != nullptr || outgoing != nullptr || result != nullptr || preview != nullptr;
    if (!known_) return;

    const VexoThemeData &theme = theme_.data();
    const VexoColorScheme &scheme = theme.colorScheme();
    const VexoTextStyle base = theme.toolkitTheme().typography().body;
    VexoTextStyle titleStyle = base;
    titleStyle.pixelSize = style_.titleSize;
    titleStyle.weight = QFont::DemiBold;
    titleStyle.color = scheme.textPrimary;
    VexoTextStyle details = base;
    details.pixelSize = style_.detailsSize;
    details.color = scheme.textSecondary;
    VexoTextStyle reason = details;
    reason.weight = QFont::DemiBold;
    reason.color = scheme.textPrimary;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(style_.horizontalPadding, style_.verticalPadding, style_.horizontalPadding,
                               style_.verticalPadding);
    column->setSpacing(style_.gap);
    const auto addText = [&](const QString &text, const VexoTextStyle &textStyle, int lines,
                             const char *key) {
        column->addWidget(new OverlayText(
            {.text = text, .style = textStyle, .maxLines = lines, .key = QString::fromLatin1(key)}));
    };
    const auto addIcon = [&](char16_t glyph, QColor foreground, QColor background, bool pulsing) {
        column->addWidget(new PulsingOverlayIcon({.glyph = glyph,
                                                  .foreground = std::move(foreground),
                                                  .background = std::move(background),
                                                  .pulsing = pulsing}),
                          0, Qt::AlignHCenter);
    };
    const auto addParty = [&](const Party &party) {
        addText(party.title, titleStyle, 1, "vexo-call-overlay-party-title");
        if (!party.subtitle.isEmpty())
            addText(party.subtitle, details, style_.detailsLines, "vexo-call-overlay-party-subtitle");
    };
    const auto addContext = [&](const std::optional<QString> &label) {
        if (label && !label->isEmpty())
            addText(*label, details, style_.detailsLines, "vexo-call-overlay-context");
    };
    const auto button = [&](QString text, VexoButtonVariant variant, std::optional<char16_t> glyph,
                            bool enabled, const std::function<void()> &action, const char *key) {
        return new VexoButton({.text = std::move(text),
                               .onPressed = enabled ? action : std::function<void()>(),
                               .variant = variant,
                               .leadingGlyph = glyph,
                               .expand = true,
                               .height = style_.buttonHeight,
                               .key = QString::fromLatin1(key)});
    };

    if (incoming != nullptr) {
        addIcon(VexoIcon::incoming, scheme.success, scheme.successSoft, true);
        addParty({incoming->title, incoming->subtitle});
        addContext(incoming->contextLabel);
        column->addStretch();
        auto *row = new QHBoxLayout;
        row->setSpacing(style_.buttonGap);
        row->addWidget(button(QStringLiteral("Отклонить"), VexoButtonVariant::danger, VexoIcon::callEnd,
                              incoming->canReject, incoming->onReject, "vexo-incoming-reject"));
        row->addWidget(button(QStringLiteral("Ответить"), VexoButtonVariant::success, VexoIcon::call,
                              incoming->canAnswer, incoming->onAnswer, "vexo-incoming-answer"));
        column->addLayout(row);
    } else if (outgoing != nullptr) {
        addIcon(VexoIcon::call, scheme.accent, scheme.accentSoft, true);
        addParty({outgoing->title, outgoing->subtitle});
        addContext(outgoing->contextLabel);
        addText(outgoing->statusText, details, style_.detailsLines, "vexo-outgoing-status");
        column->addStretch();
        column->addWidget(button(QStringLiteral("Отменить"), VexoButtonVariant::danger, VexoIcon::callEnd,
                                 outgoing->canCancel, outgoing->onCancel, "vexo-outgoing-cancel"));
    } else if (result != nullptr) {
        addIcon(VexoIcon::call, scheme.accent, scheme.accentSoft, false);
        addParty({result->title, result->subtitle});
        addContext(result->contextLabel);
        addText(result->reasonText, reason, style_.reasonLines, "vexo-call-result-reason");
        column->addStretch();
        column->addWidget(button(QStringLiteral("Позвонить"), VexoButtonVariant::primary, VexoIcon::call,
                                 result->canRetry, result->onRetry, "vexo-call-result-retry"));
    } else {
        addIcon(VexoIcon::call, scheme.accent, scheme.accentSoft, false);
        addParty({preview->title, preview->subtitle});
        column->addStretch();
        column->addWidget(button(QStringLiteral("Позвонить"), VexoButtonVariant::primary, std::nullopt,
                                 preview->canCall, preview->onCall, "vexo-call-preview-start"));
    }
}

}  // namespace vexo
