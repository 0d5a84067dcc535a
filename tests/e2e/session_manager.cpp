// A session manager for end-to-end tests: speaks XSMP to the programs it is told of through
// SESSION_MANAGER, takes orders on standard input and reports what the programs answer.
//
// Orders, one a line: "save" (a plain save of the session: no shut-down, no talk with the
// user), "logout" (the session ends: shut-down, the user may be asked), "forced-logout" (the
// session ends and no user may be asked), "die". Reports:
// "listening <SESSION_MANAGER value>", "registered", "interact-request", "interact-done
// <cancel>", "save-yourself-done <success>", "closed".
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<SmsConn> clients;
std::vector<IceConn> connections;

// Flushes after every line so that a test reading this program's output through a pipe sees each
// report at once, not when the buffer fills.
void report(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// The previous id a client offers is freed and ignored: every client, even one asking to resume,
// gets a freshly generated id, which is freed once the reply has been sent.
Status register_client(SmsConn client, SmPointer, char* previous_id)
{
    std::free(previous_id);
    char* id = SmsGenerateClientID(client);
    const Status done = SmsRegisterClientReply(client, id);
    std::free(id);
    report("registered");
    return done;
}

// Interaction is granted at once, without waiting on other clients, so the test sees
// "interact-request" just before the client is told it may interact.
void interact_request(SmsConn client, SmPointer, int)
{
    report("interact-request");
    SmsInteract(client);
}

// Bool is an integer type, so the report reads "interact-done 0" or "interact-done 1".
void interact_done(SmsConn, SmPointer, Bool cancel)
{
    report("interact-done " + std::to_string(cancel));
}

// Requests from a client to start a save are dropped: a save begins only when an order arrives on
// standard input.
void save_yourself_request(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}

// Phase 2 is granted at once, without waiting for the other clients to finish their first phase.
void save_yourself_phase2_request(SmsConn client, SmPointer)
{
    SmsSaveYourselfPhase2(client);
}

void save_yourself_done(SmsConn, SmPointer, Bool success)
{
    report("save-yourself-done " + std::to_string(success));
}

// The client leaves the list before SmsCleanUp, so obey never reaches a cleaned-up client; its ICE
// connection stays in connections until processing it fails and forget closes it.
void close_connection(SmsConn client, SmPointer, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    std::erase(clients, client);
    SmsCleanUp(client);
    report("closed");
}

// Properties are freed without being kept, so get_properties has nothing to return.
void set_properties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i) {
        SmFreeProperty(properties[i]);
    }
    std::free(properties);
}

void delete_properties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i) {
        std::free(names[i]);
    }
    std::free(names);
}

// Always answers with zero properties, whatever the client set before.
void get_properties(SmsConn client, SmPointer)
{
    SmsReturnProperties(client, 0, nullptr);
}

// Records the client and subscribes to all ten callbacks; returning 1 accepts it.
Status new_client(SmsConn client, SmPointer, unsigned long* mask, SmsCallbacks* callbacks, char**)
{
    clients.push_back(client);
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    callbacks->register_client.callback = register_client;
    callbacks->interact_request.callback = interact_request;
    callbacks->interact_done.callback = interact_done;
    callbacks->save_yourself_request.callback = save_yourself_request;
    callbacks->save_yourself_phase2_request.callback = save_yourself_phase2_request;
    callbacks->save_yourself_done.callback = save_yourself_done;
    callbacks->close_connection.callback = close_connection;
    callbacks->set_properties.callback = set_properties;
    callbacks->delete_properties.callback = delete_properties;
    callbacks->get_properties.callback = get_properties;
    return 1;
}

// Any local program may connect: the test's display is private.
Bool allow_any_host(char*)
{
    // Also installed as the host-based check of each listener in main.
    return 1;
}

// A program that ends closes its connection; the manager goes on.
void ignore_io_error(IceConn) {}

// A program that ended without saying goodbye: its connection went away under it.
void forget(IceConn connection)
{
    // Iterates over a copy because std::erase shrinks clients during the loop; a client still
    // registered on the dropped connection is cleaned up and reported "closed", just as one that
    // said goodbye.
    for (SmsConn client : std::vector<SmsConn>(clients)) {
        if (SmsGetIceConnection(client) == connection) {
            std::erase(clients, client);
            SmsCleanUp(client);
            report("closed");
        }
    }
    // main walks a snapshot of connections, so erasing here does not disturb its loop.
    std::erase(connections, connection);
    IceCloseConnection(connection);
}

// Each order goes to every registered client in turn; an unknown order, or an empty line, does
// nothing. "die" only sends Die: a client leaves the list when it closes its connection.
void obey(const std::string& order)
{
    for (SmsConn client : clients) {
        if (order == "save") {
            SmsSaveYourself(client, SmSaveBoth, 0, SmInteractStyleNone, 0);
        } else if (order == "logout") {
            SmsSaveYourself(client, SmSaveBoth, 1, SmInteractStyleAny, 0);
        } else if (order == "forced-logout") {
            SmsSaveYourself(client, SmSaveBoth, 1, SmInteractStyleNone, 0);
        } else if (order == "die") {
            SmsDie(client);
        }
    }
}

} // namespace

int main()
{
    char error[256] = "";
    // Installed before any connection exists, so a broken connection reaches this do-nothing
    // handler and shows up as a failed IceProcessMessages.
    IceSetIOErrorHandler(ignore_io_error);
    if (!SmsInitialize("tavelin-tests", "1", new_client, nullptr, allow_any_host, sizeof error,
                       error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        IceSetHostBasedAuthProc(listeners[i], allow_any_host);
    }
    // The comma-separated network ids are the value a client needs in SESSION_MANAGER; tests read
    // it from the "listening" line.
    char* ids = IceComposeNetworkIdList(count, listeners);
    report(std::string("listening ") + ids);
    std::free(ids);

    // Kept across poll rounds, because stdin is read one byte per round until a newline completes
    // the order.
    std::string order;
    for (;;) {
        // Rebuilt each round, because connections change: stdin at 0, listeners at 1 to count,
        // then connections in list order. With 2 listeners, connection k sits at 3 + k.
        std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < count; ++i) {
            watched.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        }
        for (IceConn connection : connections) {
            watched.push_back({IceConnectionNumber(connection), POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0) {
            return 1;
        }
        if (watched[0].revents != 0) {
            char c = 0;
            // End of input or a read error ends the manager with 0. A byte that is not a newline
            // skips the rest of the round; ready listeners and connections are still reported by
            // the next poll.
            if (read(STDIN_FILENO, &c, 1) != 1) {
                return 0;
            }
            if (c != '\n') {
                order += c;
                continue;
            }
            obey(order);
            order.clear();
        }
        for (int i = 0; i < count; ++i) {
            if (watched[static_cast<std::size_t>(1 + i)].revents == 0) {
                continue;
            }
            IceAcceptStatus accepted{};
            IceConn connection = IceAcceptConnection(listeners[i], &accepted);
            if (!connection) {
                continue;
            }
            // Blocks until the connection setup is settled; other clients wait meanwhile. Only
            // accepted connections are kept and watched.
            while (IceConnectionStatus(connection) == IceConnectPending) {
                IceProcessMessages(connection, nullptr, nullptr);
            }
            if (IceConnectionStatus(connection) == IceConnectAccepted) {
                connections.push_back(connection);
            } else {
                IceCloseConnection(connection);
            }
        }
        // A snapshot, because forget erases from connections while this loop runs.
        const std::vector<IceConn> now = connections;
        for (std::size_t k = 0; k < now.size(); ++k) {
            if (watched[1 + static_cast<std::size_t>(count) + k].revents == 0) {
                continue;
            }
            // Any result other than success, such as a closed connection or an I/O error, drops
            // the connection.
            if (IceProcessMessages(now[k], nullptr, nullptr) != IceProcessMessagesSuccess) {
                forget(now[k]);
            }
        }
    }
}
