// SPDX-License-Identifier: GPL-3.0-or-later
// The console's main window: its controls, the rules that keep their enabled
// states in step with the inputs, the choosing of files, Cancel and closing,
// and the members through which operations run in the frame.
#pragma once

// clang-format off
// Button 1 "Encode File", 2 "Delete File", 3 "Cancel", 4 "Decode File", 5 "Encode Stream", 6 "Decode Stream", 7 "Ecode Memory", 8 "Decode Memory", 9 "File" (Edit1), 10 "File" (Edit2)
// clang-format on

#include "Test1frame.h"
#include "qorvex.h"
#include "reportformat.h"
#include "ui_Test1.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class QCloseEvent;
class TOpenDialog;
enum class enablerule;

// The design's controls are members of Ui::TForm1, named as the design names them.
class TForm1 : public QWidget, public Ui::TForm1
{
    Q_OBJECT

public:
    // Builds the window from its design and runs FormCreate.
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    TOpenDialog *OpenDialog1;

    void FormCreate();
    void FormClose(QCloseEvent *event);
    void Button3Click();
    void Button9Click();
    void Button10Click();
    // The file operations (Test1files.cpp): Encode File, Delete File and
    // Decode File.
    void Button1Click();
    void Button2Click();
    void Button4Click();
    // The stream operations (Test1streams.cpp) and the memory operations
    // (Test1memory.cpp): Encode and Decode Stream, Encode and Decode Memory.
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void CheckBox1Change();
    // Serves Edit1, Edit2, Edit3 and Memo1.
    void Edit1Change();

    // Enables exactly the controls whose inputs are usable, then lets pending
    // events run. Ends the lock that setbusy put on the inputs.
    void refreshcontrols();
    // Locks the inputs for an operation, then lets pending events run, so
    // that the locked window is drawn before the library call blocks.
    void setbusy();
    // Names, buddies and the window's role for screen readers
    // (Test1access.cpp).
    void nameforassistivetechnology();
    // Focus leaves a control that the lock disables for the window itself,
    // where a key changes nothing (Test1focus.cpp).
    void parkfocus();
    // Focus back on starter, or when that is disabled now on the next enabled
    // control of its operation's group in the tab order; unless the user
    // moved it during the call.
    void returnfocus(QWidget *starter);
    // Whether rule enables its control now (Test1controls.h).
    bool enabledby(enablerule rule);

    bool isv4kfile(std::u16string_view path);
    int64_t getfilesize(std::u16string_view path);

    // The operation frame (Test1frame.h, Test1frame.cpp).
    // cancelrequested := false, then setbusy; which names the outcome box.
    void beginoperation(core::operation which);
    // The window's cursor becomes the hourglass; the closing restores it.
    void showhourglass();
    // progresscallback when CheckBox1 is checked now, else none.
    qv_progress choosecallback() const;
    // Appends a line of the report block to Memo3.
    void addlogline(const std::string &line);
    // Appends "Time: ", "Rate: " when more than 0 ms passed between starttick
    // and endtick (size bytes over that time, in the locale's number format;
    // for a call stoppedbycancel, lastdone bytes instead), for such a call a
    // line with how far it got, and the closing line of closinglength "=" to
    // Memo3. code is what the library returned.
    void addtiminglines(double size, int64_t code, int closinglength);
    // The same with the closing line of the operation's report.
    void addtiminglines(double size, int64_t code, core::operation which);

    // The closings, one per family. Each refreshes the window, resets the
    // progress bar, turns code into cancelledcode when stoppedbycancel
    // (after its refresh, which may still handle a Cancel click), restores
    // the cursor and shows code and its system text in a modal box over the
    // window, returning once that is dismissed. A cancel request on a call
    // that returned 0 adds latecanceltext on a line of its own below.
    // File operations; a uint32_t code (Delete File) is shown unsigned.
    void finishoperation(int32_t &code);
    void finishoperation(uint32_t &code);
    // Stream operations: also deletes the memorystream objects that the two
    // variables hold after the call, input first, and nulls them.
    void finishoperation(int32_t &code, qv_stream *&input, qv_stream *&output);
    // Memory operations: also frees the two buffers, input first.
    void finishoperation(int32_t &code, std::unique_ptr<uint8_t[]> &input,
                         std::unique_ptr<uint8_t[]> &output);

    class operationscope;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // From setbusy to the next refreshcontrols: a text change then leaves
    // the inputs locked, so nothing can start a second operation.
    bool locked = false;
    // An operation's handler is running; closing waits for it.
    bool running = false;
    bool closepending = false;
    // The running handler locked the window: its end returns focus.
    bool operated = false;
    // The operation begun last, which the outcome box is named after.
    core::operation lastoperation = core::operation::encodefile_qv;
};

// Brackets each operation's handler. It converts to false when another
// operation is already running (its call let this click through), and the
// handler must then return at once. A close requested while the handler
// runs only raises cancelrequested; the window closes when the handler
// returns, so it is never freed under the running call. Otherwise, when the
// handler ran an operation, focus goes back to starter, the control that
// started it.
class TForm1::operationscope
{
public:
    operationscope(TForm1 &form, QWidget *starter);
    ~operationscope();
    operationscope(const operationscope &) = delete;
    operationscope &operator=(const operationscope &) = delete;
    explicit operator bool() const { return owner; }

private:
    TForm1 &form;
    QWidget *starter;
    bool owner;
};

// The one window of the program.
extern TForm1 *Form1;
