// vexo_bare_window: a bare Qt 6 Widgets window (a heading, a field and a button in a column), the
// yardstick the journeys' figures set the program beside: its time to the first painted view and its
// memory, on the same display and machine.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    auto *column = new QVBoxLayout(&window);
    column->addStretch(1);
    column->addWidget(new QLabel(QStringLiteral("Войдите в свою учётную запись")), 0, Qt::AlignHCenter);
    auto *login = new QLineEdit;
    login->setPlaceholderText(QStringLiteral("Введите логин"));
    login->setFixedWidth(300);
    column->addWidget(login, 0, Qt::AlignHCenter);
    column->addWidget(new QPushButton(QStringLiteral("Войти")), 0, Qt::AlignHCenter);
    column->addStretch(1);
    window.resize(1280, 720);
    window.move(10, 10);
    window.show();
    return application.exec();
}
