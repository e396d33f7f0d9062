/*
 * Writes a short report with a stack trace when a fatal signal arrives, then lets the signal end
 * the process. install does the preparation, such as building the path and setting up the stack,
 * so that the handler works from static buffers and plain file descriptor writes.
 */
#include "platform/reporting/linux/CrashHandler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <array>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::array fatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};

char reportPath[4096];
// Room to run the handler when the crash is a stack overflow.
char alternateStack[64 * 1024];

void writeText(int fd, const char *text)
{
    // write() may take only part of the text, so the loop goes on from where it stopped; an error
    // ends it.
    while (*text) {
        const ssize_t written = write(fd, text, std::strlen(text));
        if (written <= 0)
            return;
        text += written;
    }
}

// Fills the buffer from its end, as the lowest digit comes first: 11 puts '1' at index 15 and '1'
// at 14, and two bytes are written from index 14.
void writeNumber(int fd, int number)
{
    char digits[16];
    int length = 0;
    unsigned value = number < 0 ? unsigned(-number) : unsigned(number);
    do {
        digits[sizeof digits - 1 - length++] = char('0' + value % 10);
        value /= 10;
    } while (value && length < 15);
    if (number < 0)
        digits[sizeof digits - 1 - length++] = '-';
    [[maybe_unused]] const ssize_t written = write(fd, digits + sizeof digits - length, size_t(length));
}

void handleFatalSignal(int signalNumber)
{
    // The file is created only here, so a run without a crash leaves none.
    const int fd = open(reportPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        writeText(fd, "Fatal signal ");
        writeNumber(fd, signalNumber);
        writeText(fd, " (");
        writeText(fd, sigabbrev_np(signalNumber) ? sigabbrev_np(signalNumber) : "?");
        writeText(fd, ")\n");
        void *frames[64];
        const int count = backtrace(frames, int(std::size(frames)));
        backtrace_symbols_fd(frames, count, fd);
        close(fd);
    }
    // SA_RESETHAND put the default action back: raising again ends the process as the signal would.
    raise(signalNumber);
}

} // namespace

void CrashHandler::install(const QString &reportDirectory)
{
    QDir().mkpath(reportDirectory);
    const QByteArray path = QFile::encodeName(QDir(reportDirectory).filePath(
        QStringLiteral("crash-%1-%2.txt").arg(QDateTime::currentMSecsSinceEpoch()).arg(getpid())));
    // The limit leaves room for the terminating zero copied below. A longer path installs no
    // handlers at all.
    if (size_t(path.size()) >= sizeof reportPath)
        return;
    std::memcpy(reportPath, path.constData(), size_t(path.size()) + 1);

    // backtrace() loads its unwinder on first use; do it now rather than inside the handler.
    void *frame[1];
    backtrace(frame, 1);

    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);

    // Registered last, once the path and the stack that the handler relies on are in place.
    struct sigaction action{};
    action.sa_handler = handleFatalSignal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : fatalSignals)
        sigaction(signalNumber, &action, nullptr);
}
