#pragma once

// What the group-number pages share: plain-text labels styled by the theme, and the error view
// of a part that never loaded (an error icon, the message and "Повторить").
//
//     auto *error = new GroupNumbersErrorState({.message = u"Не удалось загрузить групповые номера"_s,
//                                               .key = u"client-supervisor-group-numbers-error"_s,
//                                               .onRetry = [this] { controller_->refresh().ignore(); }});
//
// UI thread only.

#include <QLabel>
#include <QWidget>
#include <functional>

#include "vexo_ui/foundation/vexo_theme.h"

class QVBoxLayout;

namespace vexo {

void styleGroupNumbersLabel(QLabel *label, const VexoTextStyle &style);
QLabel *groupNumbersTextLabel(const QString &text, const QString &key, QWidget *parent);

class GroupNumbersErrorState final : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString message;
        // The view's key; its message and button take it with "-message" and "-retry".
        QString key;
        std::function<void()> onRetry;
    };

    explicit GroupNumbersErrorState(Props props, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;

private:
    void applyTheme();

    VexoThemeCache theme_{this};
    QLabel *icon_;
    QLabel *message_;
    QVBoxLayout *column_;
};

}  // namespace vexo
