// SPDX-License-Identifier: GPL-3.0-or-later
// demo-portal: runs the local demo portal until SIGINT or SIGTERM.
#include "demoportal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <pthread.h>
#include <string>
#include <string_view>

namespace {

// Printed to stdout for --help and to stderr after every usage error; the fault names it lists
// should stay in step with the ones isValidFault accepts.
constexpr const char* kUsage =
    "Usage: demo-portal [--bind ADDR] [--port N] [--radio-bind ADDR] [--radio-ports N,M]\n"
    "                   [--radio-track-seconds S] [--servers-ini PATH]\n"
    "                   [--fault NAME[:PATHPREFIX]]... [--quiet]\n"
    "\n"
    "Serves the local demo portal (list pages, songs, favourites, update files) on\n"
    "ADDR:N (default 127.0.0.1, port 0 = a free port) and the Vellwave radio on\n"
    "ports 6870 and 6872 of the radio address (default 127.0.0.2; empty = no radio).\n"
    "The first line printed is \"listening on http://ADDR:PORT\" (https with --tls-cert).\n"
    "\n"
    "  --radio-ports N,M   the broadband and dial-up streams' ports (0 = a free port)\n"
    "  --radio-track-seconds S\n"
    "                      the stream title changes every S seconds (default 30)\n"
    "  --servers-ini PATH  write a servers.ini pointing the player at this portal,\n"
    "                      with the radio ports bound\n"
    "  --tls-cert PEM --tls-key PEM\n"
    "                      serve https only, with this certificate and key\n"
    "  --fault NAME        slow, hang, http500, truncated, hostile, crowded,\n"
    "                      radiocut, huge, garbage, marks, endless, stall,\n"
    "                      unsigned, tampered or wrongkey (the installer's\n"
    "                      signature missing, bytes changed, another key),\n"
    "                      lag (250 ms before each answer), levels (songs with\n"
    "                      an even number loud, odd ones 34 dB quieter),\n"
    "                      removed or nosound (songs answered with an HTML\n"
    "                      page or an empty body),\n"
    "                      accents (list pages link their first song as\n"
    "                      \"/listen/caf\xC3\xA9\", a short song to download);\n"
    "                      with :PATHPREFIX only for paths starting with it,\n"
    "                      with :PATH$ for that path only\n"
    "  --quiet             do not log requests\n";

// Prints the message, then the whole usage text, and returns 2, so main can return it directly.
// Exit status 2 marks bad arguments, 1 a portal that failed to start or write.
int usageError(const std::string& message) {
    std::fprintf(stderr, "demo-portal: %s\n%s", message.c_str(), kUsage);
    return 2;
}

// Only one to five plain decimal digits pass, so atoi never sees a sign, spaces or a number too
// long for int. For example, "070" gives 70, while "99999" passes the digit test and fails the
// range test. The port is written before that last test, so callers treat false as fatal.
bool parsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::atoi(text.c_str());
    return port <= 65535;
}

} // namespace

int main(int argc, char** argv) {
    demo::Options options;
    // Request logging is on by default here, unlike in Options, and only --quiet turns it off.
    options.logToStdout = true;
    std::string serversIni;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--quiet") {
            options.logToStdout = false;
            continue;
        }
        // Every other option takes a value. Checking the name first means a misspelt flag is
        // reported as unknown, not as lacking a value.
        if (arg != "--bind" && arg != "--port" && arg != "--radio-bind" && arg != "--radio-ports" &&
            arg != "--radio-track-seconds" && arg != "--servers-ini" && arg != "--fault" &&
            arg != "--tls-cert" && arg != "--tls-key")
            return usageError("unknown argument \"" + std::string(arg) + "\"");
        if (i + 1 >= argc)
            return usageError(std::string(arg) + " needs a value");
        // The pre-increment consumes the value, so the loop does not read it again as an option.
        const std::string value = argv[++i];
        if (arg == "--bind") {
            if (value.empty())
                return usageError("--bind needs an address");
            options.bind = value;
        } else if (arg == "--port") {
            if (!parsePort(value, options.port))
                return usageError("--port needs a number from 0 to 65535, not \"" + value + "\"");
        } else if (arg == "--radio-bind") {
            // An empty value is accepted on purpose: it disables the radio streams.
            options.radioBind = value;
        } else if (arg == "--radio-ports") {
            // The text is split at the first comma. "6870,6872" gives both ports, "6870" alone is
            // rejected, and "1,2,3" fails because "2,3" is not all digits.
            const auto comma = value.find(',');
            if (comma == std::string::npos ||
                !parsePort(value.substr(0, comma), options.radioPorts[0]) ||
                !parsePort(value.substr(comma + 1), options.radioPorts[1]))
                return usageError("--radio-ports needs two port numbers, as in 6870,6872 or 0,0, "
                                  "not \"" +
                                  value + "\"");
        } else if (arg == "--radio-track-seconds") {
            int seconds = 0;
            // Reuses the port parser only for its 0 to 65535 range, then excludes 0 so the title
            // changes at least once a second.
            if (!parsePort(value, seconds) || seconds == 0)
                return usageError("--radio-track-seconds needs a number from 1 to 65535, not \"" +
                                  value + "\"");
            options.radioTrackSeconds = seconds;
        } else if (arg == "--servers-ini") {
            serversIni = value;
        } else if (arg == "--tls-cert") {
            options.tlsCert = value;
        } else if (arg == "--tls-key") {
            options.tlsKey = value;
        } else {
            // The name list above is exhaustive, so this branch is --fault. Checking here gives
            // the usage message instead of the constructor's exception.
            if (!demo::Portal::isValidFault(value))
                return usageError("unknown fault \"" + value +
                                  "\" (slow, hang, http500, truncated, hostile, crowded, radiocut, "
                                  "huge, garbage, marks, endless, stall, unsigned, tampered, "
                                  "wrongkey, lag, optionally followed by :/PATHPREFIX)");
            options.faults.push_back(value);
        }
    }

    // The certificate and key must be given both or neither.
    if (options.tlsCert.empty() != options.tlsKey.empty())
        return usageError("--tls-cert and --tls-key go together");

    // Blocked before any server thread exists, so only sigwait below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::unique_ptr<demo::Portal> made;
    try {
        // The constructor can throw for a bad fault and start() throws if the main address cannot
        // be bound. Both end the program with status 1.
        made = std::make_unique<demo::Portal>(options);
        made->start();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo-portal: %s\n", e.what());
        return 1;
    }
    demo::Portal& portal = *made;
    // When --port 0 is given, this first line is the only way for a caller to learn the port that
    // was chosen.
    std::printf("listening on %s\n", portal.baseUrl().c_str());
    for (int q = 0; q < 2; ++q) {
        // A stream whose port is zero is not announced.
        if (portal.radioPort(q))
            std::printf("radio %s on %s\n", q == 0 ? "broadband" : "dial-up",
                        portal.radioUrl(q).c_str());
    }
    // stdout may be a pipe and fully buffered, so without this flush a reader waiting for the
    // address could block.
    std::fflush(stdout);
    if (!serversIni.empty()) {
        try {
            // Written only after start(), so any free ports chosen for port 0 are already known
            // and end up in the file.
            portal.writeServersIni(serversIni);
            std::printf("wrote %s\n", serversIni.c_str());
            std::fflush(stdout);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "demo-portal: %s\n", e.what());
            return 1;
        }
    }

    int received = 0;
    // Waits for SIGINT or SIGTERM; since they are blocked, neither kills the process, and which
    // one arrived is not used.
    sigwait(&signals, &received);
    // Stopped explicitly so "stopped" is printed only after the servers have shut down.
    portal.stop();
    std::printf("stopped\n");
    return 0;
}
