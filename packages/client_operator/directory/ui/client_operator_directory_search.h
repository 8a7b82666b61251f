#pragma once

// The search field of a directory page: the kit's text input, 36 px high and at most 320 wide,
// with a magnifier in front and the hint as placeholder and accessible label. Every edit is passed
// on at once, with the whole new text.
//
//     auto *search = new ClientOperatorDirectorySearch({.controller = &query_, .onChanged = filter,
//                                                       .hint = "Номер или название"});

#include <QWidget>
#include <functional>

#include "client_operator/directory/ui/client_operator_directory_style.h"

namespace vexo {

class VexoTextController;
class VexoTextInput;

class ClientOperatorDirectorySearch : public QWidget {
    Q_OBJECT
public:
    struct Props {
        VexoTextController *controller = nullptr;
        std::function<void(const QString &)> onChanged = {};
        QString hint = {};
    };

    explicit ClientOperatorDirectorySearch(Props props, QWidget *parent = nullptr);
    const Props &props() const { return props_; }
    void setProps(Props props);
    VexoTextInput *input() const { return input_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    Props props_;
    ClientOperatorDirectoryFrameStyle style_;
    VexoTextInput *input_ = nullptr;
};

}  // namespace vexo
