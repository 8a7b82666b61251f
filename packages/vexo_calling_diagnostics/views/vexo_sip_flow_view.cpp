#include "vexo_calling_diagnostics/views/vexo_sip_flow_view.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>

#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_colors.h"
#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_texts.h"
#include "vexo_calling_diagnostics/views/vexo_calling_diagnostics_wrap_layout.h"
#include "vexo_ui/controls/vexo_button.h"
#include "vexo_ui/controls/vexo_content_dialog.h"
#include "vexo_ui/foundation/vexo_callback.h"
#include "vexo_ui/foundation/vexo_theme.h"

namespace vexo {
namespace {

const VexoColorScheme &colors(const QWidget *widget) {
    return VexoTheme::of(widget).colorScheme();
}

// The SDP facts as small outlined chips, in the caption's type.
class Chip : public QLabel {
public:
    Chip(const QString &text, VexoSchemeColor color) : QLabel(text), color_(color) {
        setObjectName(QStringLiteral("diagnostics-sip-chip"));
        setFont(VexoTheme::of(this).toolkitTheme().typography().caption.font());
        setContentsMargins(6, 1, 6, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor color = schemeColor(this, color_);
        QColor fill = color;
        fill.setAlphaF(0.08);
        painter.setPen(QPen(color, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        painter.setPen(color);
        painter.drawText(contentsRect(), Qt::AlignCenter, text());
    }

private:
    VexoSchemeColor color_;
};

// A line of text that ends in an ellipsis where its column is too narrow; text() stays whole.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString &text) : QLabel(text) {
        setToolTip(text);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width()));
    }
};

// The widths every row and the heading share, so that the columns line up.
int timeWidth(const QWidget *widget) {
    return widget->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.000")) + 8;
}
constexpr int arrowWidth = 24;

QWidget *sideColumn() {
    auto *widget = new QWidget;
    widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return widget;
}

// One event: the short time, the arrow between the Client and Server columns and, on the sender's
// side, the start line with the chips below it. The two columns are always of one width, whatever
// they hold. Hovering highlights it; a click opens the message.
class SipRow : public QAbstractButton {
public:
    explicit SipRow(const VexoSipFlowEvent &event) : event_(event) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        const bool outgoing = event.direction == VexoSipDirection::outgoing;
        const VexoSchemeColor color = outgoing ? &VexoColorScheme::info : &VexoColorScheme::success;
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 4);
        row->setSpacing(0);
        auto *time = new QLabel(shortDiagnosticTime(event.occurredAt));
        time->setFixedWidth(timeWidth(this));
        followSchemeColor(time, &VexoColorScheme::textMuted);
        row->addWidget(time, 0, Qt::AlignTop);

        QWidget *sender = sideColumn();
        auto *senderColumn = new QVBoxLayout(sender);
        senderColumn->setContentsMargins(0, 0, 0, 0);
        senderColumn->setSpacing(3);
        auto *start = new ElidedLabel(event.startLine);
        start->setObjectName(QStringLiteral("diagnostics-sip-start-line"));
        followSchemeColor(start, color);
        senderColumn->addWidget(start);
        if (event.sdp) {
            auto *chips = new QWidget;
            auto *wrap = new VexoCallingDiagnosticsWrapLayout(chips, 4);
            for (const QString &text : sipFlowChips(*event.sdp)) wrap->addWidget(new Chip(text, color));
            senderColumn->addWidget(chips);
        }
        auto *arrow = new QLabel(outgoing ? QStringLiteral("→") : QStringLiteral("←"));
        arrow->setObjectName(QStringLiteral("diagnostics-sip-arrow"));
        arrow->setAlignment(Qt::AlignCenter);
        arrow->setFixedWidth(arrowWidth);
        followSchemeColor(arrow, color);
        QWidget *other = sideColumn();
        row->addWidget(outgoing ? sender : other, 1);
        row->addWidget(arrow, 0, Qt::AlignTop);
        row->addWidget(outgoing ? other : sender, 1);
        for (QLabel *label : findChildren<QLabel *>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(this, &QAbstractButton::clicked, this, [this] { openSipMessageDialog(this, event_); });
    }
    QSize sizeHint() const override { return layout()->sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!underMouse()) return;
        QPainter painter(this);
        painter.fillRect(rect(), colors(this).surfaceHover);
    }

private:
    VexoSipFlowEvent event_;
};

}  // namespace

QStringList sipFlowChips(const VexoSdpSummary &sdp) {
    QStringList chips{
        sdp.kind == VexoSdpKind::offer ? QStringLiteral("SDP offer") : QStringLiteral("SDP answer"),
        wireName(sdp.direction)};
    if (!sdp.codecs.isEmpty()) chips.append(sdp.codecs.first());
    return chips;
}

VexoSipFlowView::VexoSipFlowView(const std::vector<VexoSipFlowEvent> &events, QWidget *parent)
    : QWidget(parent) {
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(8, 4, 8, 4);
    heading->setSpacing(0);
    auto headingLabel = [](const char *text) {
        auto *label = new QLabel(QString::fromUtf8(text));
        followSchemeColor(label, &VexoColorScheme::textMuted);
        return label;
    };
    QLabel *time = headingLabel("Time");
    time->setFixedWidth(timeWidth(this));
    heading->addWidget(time);
    QLabel *client = headingLabel("Client");
    client->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    heading->addWidget(client, 1);
    heading->addSpacing(arrowWidth);
    QLabel *server = headingLabel("Server");
    server->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    heading->addWidget(server, 1);
    rows->addLayout(heading);
    int index = 0;
    for (const VexoSipFlowEvent &event : events) {
        auto *row = new SipRow(event);
        row->setObjectName(QStringLiteral("diagnostics-sip-row-") + QString::number(index++));
        rows->addWidget(row);
    }
    rows->addStretch();
}

VexoContentDialog *openSipMessageDialog(QWidget *parent, const VexoSipFlowEvent &event) {
    const bool outgoing = event.direction == VexoSipDirection::outgoing;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *route =
        new QLabel((outgoing ? QStringLiteral("Client -> Server") : QStringLiteral("Server -> Client")) +
                   QStringLiteral("  ") + shortDiagnosticTime(event.occurredAt));
    route->setObjectName(QStringLiteral("diagnostics-sip-route"));
    column->addWidget(route);
    if (event.sdp) {
        const VexoSdpSummary &sdp = *event.sdp;
        column->addWidget(new QLabel(QStringLiteral("Audio SDP")));
        QStringList facts = sipFlowChips(sdp);
        if (sdp.audioPort) facts.append(QStringLiteral("port ") + *sdp.audioPort);
        if (sdp.candidateCount > 0)
            facts.append(QString::number(sdp.candidateCount) + QStringLiteral(" ICE candidates"));
        if (sdp.setup) facts.append(QStringLiteral("setup ") + *sdp.setup);
        auto *chips = new QWidget;
        auto *wrap = new VexoCallingDiagnosticsWrapLayout(chips, 4);
        for (const QString &text : facts) wrap->addWidget(new Chip(text, &VexoColorScheme::textSecondary));
        column->addWidget(chips);
        if (sdp.codecs.size() >= 2) {
            auto *codecs = new QLabel(QStringLiteral("Codecs: ") + sdp.codecs.join(QStringLiteral(", ")));
            codecs->setObjectName(QStringLiteral("diagnostics-sip-codecs"));
            codecs->setWordWrap(true);
            column->addWidget(codecs);
        }
    }
    auto *raw = new QPlainTextEdit(event.rawText);
    raw->setObjectName(QStringLiteral("diagnostics-sip-raw"));
    raw->setReadOnly(true);
    raw->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    raw->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    raw->setLineWrapMode(QPlainTextEdit::NoWrap);
    raw->setMinimumHeight(300);  // room for the headers and most of an SDP without scrolling
    column->addWidget(raw, 1);
    content->setMaximumSize(760, 620);

    auto *dialog = new VexoContentDialog({.title = event.startLine,
                                          .content = content,
                                          .cancelText = QStringLiteral("Close"),
                                          .confirmText = QStringLiteral("Копировать"),
                                          .key = QStringLiteral("diagnostics-sip-message")},
                                         parent);
    // Copying leaves the dialog open: the copy button does not answer it.
    VexoButton::Props copy = dialog->confirmButton()->props();
    const QString text = event.rawText;
    copy.onPressed = [text] { QGuiApplication::clipboard()->setText(text); };
    dialog->confirmButton()->setProps(std::move(copy));
    dialog->answer().ignore();
    dialog->open();
    return dialog;
}

}  // namespace vexo
