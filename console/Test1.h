// The console's main window: its controls, the rules that keep their enabled
// states in step with the inputs, the choosing of files, Cancel and closing.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string_view>

class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TMemo;
class TOpenDialog;

namespace Ui {
class TForm1;
}

class TForm1 : public QWidget
{
    Q_OBJECT

public:
    // Builds the window from its design and runs FormCreate.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    QPushButton *Button1;
    QPushButton *Button10;
    QPushButton *Button2;
    QPushButton *Button3;
    QPushButton *Button4;
    QPushButton *Button5;
    QPushButton *Button6;
    QPushButton *Button7;
    QPushButton *Button8;
    QPushButton *Button9;
    QCheckBox *CheckBox1;
    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QLineEdit *Edit3;
    QLineEdit *Edit4;
    QLabel *Label1;
    QLabel *Label2;
    QLabel *Label3;
    TMemo *Memo1;
    TMemo *Memo2;
    TMemo *Memo3;
    TOpenDialog *OpenDialog1;
    QProgressBar *ProgressBar1;

    void FormCreate();
    void FormClose(QCloseEvent *event);
    void Button3Click();
    void Button9Click();
    void Button10Click();
    void CheckBox1Change();
    // Serves Edit1, Edit2, Edit3 and Memo1.
    void Edit1Change();

    // Enables exactly the controls whose inputs are usable, then lets pending
    // events run. Ends the lock that setbusy put on the inputs.
    void refreshcontrols();
    // Locks the inputs for an operation, then lets pending events run, so
    // that the locked window is drawn before the library call blocks.
    void setbusy();

    bool isv4kfile(std::u16string_view path);
    int64_t getfilesize(std::u16string_view path);

    class operationscope;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::TForm1> ui;
    // From setbusy to the next refreshcontrols: a text change then leaves
    // the inputs locked, so nothing can start a second operation.
    bool locked = false;
    // An operation's handler is running; closing waits for it.
    bool running = false;
    bool closepending = false;
};

// Brackets each operation's handler. It converts to false when another
// operation is already running (its call let this click through), and the
// handler must then return at once. A close requested while the handler
// runs only raises cancelrequested; the window closes when the handler
// returns, so it is never freed under the running call.
class TForm1::operationscope
{
public:
    explicit operationscope(TForm1 &form);
    ~operationscope();
    operationscope(const operationscope &) = delete;
    operationscope &operator=(const operationscope &) = delete;
    explicit operator bool() const { return owner; }

private:
    TForm1 &form;
    bool owner;
};

// The one window of the program.
extern TForm1 *Form1;

// The 36-characters-a-line text that Memo1 starts with, as UTF-8, CR LF
// between the lines.
QByteArray testtext();

// Path helpers of the file choice: the folder part ends with the last
// separator (empty when there is none), the name part is what follows it.
QString folderpart(const QString &path);
QString namepart(const QString &path);
// Appends the separator to a non-empty text that does not end in one.
QString addbackslash(const QString &path);
