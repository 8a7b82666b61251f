#include "vexo_ui/filters/vexo_filter_page_header.h"

#include <QPainter>

#include "vexo_ui/controls/vexo_icon_button.h"
#include "vexo_ui/foundation/vexo_icon.h"

namespace vexo {

QString vexoFilterUpdatedText(const DateTime &at) {
    const DateTime local = at.toLocal();
    const auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("Обновлено: %1.%2.%3 в %4:%5")
        .arg(two(local.day()), two(local.month()), QString::number(local.year()), two(local.hour()),
             two(local.minute()));
}

// One line of text cut with an ellipsis, its whole text as tooltip.
class VexoFilterPageHeader::Text : public QWidget {
public:
    Text(bool title, QWidget *parent) : QWidget(parent), title_(title) {
        setAttribute(Qt::WA_TransparentForMouseEvents, false);
    }

    void setText(const QString &text) {
        if (text == text_) return;
        text_ = text;
        setToolTip(text);
        updateGeometry();
        update();
    }
    const QString &text() const { return text_; }
    QFont font() const {
        const VexoThemeData &theme = theme_.data();
        if (title_) return theme.toolkitTheme().typography().title.font();
        VexoTextStyle style = theme.toolkitTheme().typography().body;
        style.pixelSize = VexoFilterPanelStyle().headerDatePixelSize;
        return style.font();
    }
    QColor titleColor(const VexoColorScheme &colors) const {
        const QColor color = theme_.data().toolkitTheme().typography().title.color;
        return color.isValid() ? color : colors.textPrimary;
    }
    int naturalWidth() const { return QFontMetrics(font()).horizontalAdvance(text_); }
    QString shown() const { return QFontMetrics(font()).elidedText(text_, Qt::ElideRight, width()); }

protected:
    bool event(QEvent *event) override {
        if (theme_.refreshOn(event)) update();
        return QWidget::event(event);
    }
    void paintEvent(QPaintEvent *) override {
        const VexoColorScheme &colors = theme_.data().colorScheme();
        QPainter painter(this);
        painter.setFont(font());
        painter.setPen(title_ ? titleColor(colors) : colors.textMuted);
        painter.drawText(rect(), Qt::AlignVCenter | (title_ ? Qt::AlignLeft : Qt::AlignRight), shown());
    }

private:
    bool title_;
    QString text_;
    VexoThemeCache theme_{this};
};

VexoFilterPageHeader::VexoFilterPageHeader(Props props, QWidget *parent)
    : QWidget(parent), props_(std::move(props)) {
    title_ = new Text(true, this);
    updated_ = new Text(false, this);
    updated_->setObjectName(QStringLiteral("vexo-filter-page-updated-at"));
    toggle_ = new VexoIconButton({}, this);
    setFixedHeight(style_.headerHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    apply();
}

void VexoFilterPageHeader::setProps(Props props) {
    props_ = std::move(props);
    apply();
}

void VexoFilterPageHeader::apply() {
    title_->setObjectName(props_.titleKey);
    title_->setText(props_.title);
    updated_->setText(props_.updatedAt ? vexoFilterUpdatedText(*props_.updatedAt) : QString());
    updated_->setVisible(props_.updatedAt.has_value());
    VexoIconButton::Props toggle{
        .glyph = props_.filterVisible ? VexoIcon::chevronUp : VexoIcon::chevronDown,
        .iconSize = style_.toggleIconSize,
        .tooltip = props_.filterVisible ? QStringLiteral("Скрыть фильтр") : QStringLiteral("Показать фильтр"),
        .onPressed = props_.onToggleFilter,
        .key = props_.toggleKey};
    if (props_.highlightToggle) toggle.color = theme_.data().colorScheme().accent;
    toggle_->setProps(std::move(toggle));
    arrange();
}

QWidget *VexoFilterPageHeader::titleText() const {
    return title_;
}

QWidget *VexoFilterPageHeader::updatedText() const {
    return updated_;
}

QString VexoFilterPageHeader::shownTitle() const {
    return title_->shown();
}

QString VexoFilterPageHeader::shownUpdated() const {
    return updated_->isVisible() ? updated_->shown() : QString();
}

QSize VexoFilterPageHeader::sizeHint() const {
    int width = title_->naturalWidth() + toggle_->sizeHint().width();
    if (props_.updatedAt) width += style_.headerDateGap + updated_->naturalWidth() + style_.headerToggleGap;
    return {width, style_.headerHeight};
}

QSize VexoFilterPageHeader::minimumSizeHint() const {
    return {toggle_->sizeHint().width(), style_.headerHeight};
}

bool VexoFilterPageHeader::event(QEvent *event) {
    // The highlight's colour is the theme's of the moment.
    if (theme_.refreshOn(event)) apply();
    return QWidget::event(event);
}

void VexoFilterPageHeader::resizeEvent(QResizeEvent *) {
    arrange();
}

void VexoFilterPageHeader::arrange() {
    const QSize toggle = toggle_->sizeHint();
    int right = width() - toggle.width();
    toggle_->setGeometry(right, (height() - toggle.height()) / 2, toggle.width(), toggle.height());
    if (props_.updatedAt) {
        const int limit = static_cast<int>(width() * style_.headerDateShare);
        const int dateWidth =
            std::max(0, std::min({updated_->naturalWidth(), limit, right - style_.headerToggleGap}));
        right -= style_.headerToggleGap + dateWidth;
        updated_->setGeometry(right, 0, dateWidth, height());
        right -= style_.headerDateGap;
    }
    title_->setGeometry(0, 0, std::max(0, right), height());
}

}  // namespace vexo
