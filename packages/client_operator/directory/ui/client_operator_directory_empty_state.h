#pragma once

// What a directory page shows when it has nothing to list: centred in its body, a muted icon, the
// title, a muted message where there is one, and an action (a button) where there is one.
//
//     new ClientOperatorDirectoryEmptyState({.title = "Ничего не найдено",
//                                            .message = "Измените поисковый запрос",
//                                            .icon = VexoIcon::search});

#include <QWidget>
#include <optional>

#include "client_operator/directory/ui/client_operator_directory_style.h"
#include "vexo_ui/foundation/vexo_theme.h"

class QLabel;

namespace vexo {

class VexoGlyph;

class ClientOperatorDirectoryEmptyState : public QWidget {
    Q_OBJECT
public:
    struct Props {
        QString title = {};
        std::optional<QString> message = {};
        std::optional<char16_t> icon = {};
        QWidget *action = nullptr;  // the empty state takes it as a child
        QString key = {};
    };

    explicit ClientOperatorDirectoryEmptyState(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }

    QString title() const;
    std::optional<QString> message() const;

protected:
    bool event(QEvent *event) override;

private:
    void applyTheme();

    Props props_;
    ClientOperatorDirectoryFrameStyle style_;
    VexoThemeCache theme_{this};
    VexoGlyph *icon_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *message_ = nullptr;
};

}  // namespace vexo
