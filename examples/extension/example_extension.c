/*
 * An example Wirelisk extension: it echoes every received block back to the connection it came
 * from, as received, in upper case, or reversed, and says in the log which mode it runs in.
 *
 * Settings: an 8-byte block, "WKXE" followed by the mode byte and three zero bytes. The program
 * keeps the block opaquely in the port's settings and hands it over when a connection opens.
 * EditSettings shows no window: the library runs inside the GUI process and has no toolkit of its
 * own there, so "詳細設定..." simply moves the mode on to the next one (as received -> upper
 * case -> reversed -> as received); the page's comments say so. A block that is missing or not
 * ours counts as mode 0.
 *
 * The second comment is allocated for each query and released when the program calls back
 * (bit 31 of action), which shows how an extension hands out memory it must free itself.
 *
 * Connections run on their own threads, so everything a connection needs lives in the state
 * words (the mode) or in thread-local storage (the echo buffer).
 *
 * Built here as wkx_example.so next to the wirelisk executable. Built on its own:
 *     cc -std=c11 -shared -fPIC -fvisibility=hidden -I<wirelisk>/include -o my_extension.so example_extension.c
 * then put the .so next to the executable or into ~/.local/share/Trelvik/Wirelisk/extensions.
 */
#include "wirelisk/extension.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXAMPLE_TYPE 0x574B0001u
#define EXAMPLE_MODES 3u
#define SETTINGS_SIZE 8u

/* "受信データをエコーするサンプル拡張" in Windows-31J, the program's text encoding. */
static const char kComment1[] = "\x8e\xf3\x90\x4d\x83\x66\x81\x5b\x83\x5e\x82\xf0\x83\x47\x83\x52\x81\x5b"
                                "\x82\xb7\x82\xe9\x83\x54\x83\x93\x83\x76\x83\x8b\x8a\x67\x92\xa3";
static const char kComment2[] = "Echo mode: as received / upper case / reversed. Edit settings cycles the mode.";
static const char* const kModeNames[EXAMPLE_MODES] = {"as received", "upper case", "reversed"};

/* The settings block last handed out by EditSettings (the user-interface thread only). */
static unsigned char editedSettings[SETTINGS_SIZE];

/* The echo of the last received block, per connection thread. */
static _Thread_local unsigned char* echoBuffer;
static _Thread_local uint32_t echoCapacity;

static uint32_t modeOf(const void* data, uint32_t length)
{
    const unsigned char* bytes = (const unsigned char*)data;
    if (!bytes || length != SETTINGS_SIZE || memcmp(bytes, "WKXE", 4) != 0 || bytes[4] >= EXAMPLE_MODES)
        return 0;
    return bytes[4];
}

static void say(ExtResponse* response, ExtRequest* request, uint32_t severity, const char* text)
{
    if (!request->text || request->textSize == 0)
        return;
    snprintf(request->text, request->textSize, "%s", text);
    response->severity = severity;
}

static int32_t echo(ExtResponse* response, const ExtRequest* request)
{
    const unsigned char* in = (const unsigned char*)request->data;
    const uint32_t length = request->dataLength;
    if (!in || length == 0)
        return WKX_RESULT_OK;
    if (length > echoCapacity) {
        unsigned char* bigger = (unsigned char*)realloc(echoBuffer, length);
        if (!bigger)
            return WKX_RESULT_FAILURE;
        echoBuffer = bigger;
        echoCapacity = length;
    }
    for (uint32_t i = 0; i < length; ++i) {
        switch (request->state[0]) {
        case 1:
            echoBuffer[i] = (unsigned char)toupper(in[i]);
            break;
        case 2:
            echoBuffer[i] = in[length - 1 - i];
            break;
        default:
            echoBuffer[i] = in[i];
            break;
        }
    }
    response->action = ActSend;
    response->param = 0; /* this connection */
    response->dataLength = length;
    response->data = echoBuffer;
    return WKX_RESULT_OK;
}

WIRELISK_EXTENSION_EXPORT int32_t WIRELISK_EXTENSION_CALL CallBackWKX(ExtResponse* response, ExtRequest* request)
{
    if (!response || !request)
        return WKX_RESULT_FAILURE;
    /* The connection's mode travels in state word 0. */
    response->state[0] = request->state[0];
    response->state[1] = request->state[1];

    switch (request->code) {
    case QueryVersion:
        response->action = WKX_VERSION_256;
        response->param = EXAMPLE_TYPE;
        return WKX_RESULT_OK;

    case QueryComment:
        if (request->param == 0) {
            response->data = (void*)kComment1;
            return WKX_RESULT_OK;
        }
        if (request->param == 1) {
            char* copy = (char*)malloc(sizeof kComment2);
            if (!copy)
                return WKX_RESULT_FAILURE;
            memcpy(copy, kComment2, sizeof kComment2);
            response->data = copy;
            response->action = ActMore; /* call back so that the copy is freed */
            return WKX_RESULT_OK;
        }
        return WKX_RESULT_FAILURE;

    case ActMore:
        /* The call back after the second comment: the string comes back in word 6. */
        free(request->data);
        response->action = 0;
        return WKX_RESULT_OK;

    case Open:
        response->param = 1; /* we have settings */
        return WKX_RESULT_OK;

    case EditSettings: {
        const uint32_t mode = (modeOf(request->data, request->dataLength) + 1) % EXAMPLE_MODES;
        memcpy(editedSettings, "WKXE", 4);
        editedSettings[4] = (unsigned char)mode;
        editedSettings[5] = editedSettings[6] = editedSettings[7] = 0;
        response->dataLength = SETTINGS_SIZE;
        response->data = editedSettings;
        return WKX_RESULT_OK;
    }

    case TakeSettings:
        response->state[0] = modeOf(request->data, request->dataLength);
        return WKX_RESULT_OK;

    case Start: {
        char text[64];
        snprintf(text, sizeof text, "echo mode: %s", kModeNames[request->state[0] % EXAMPLE_MODES]);
        say(response, request, WKX_SEVERITY_INFORMATION, text);
        return WKX_RESULT_OK;
    }

    case Received:
        return echo(response, request);

    case Sending:
        response->param = 0; /* send the user's data unchanged */
        return WKX_RESULT_OK;

    case TimerTick:
        return WKX_RESULT_OK;

    case Close:
        free(echoBuffer);
        echoBuffer = NULL;
        echoCapacity = 0;
        return WKX_RESULT_OK;

    default:
        /* A call back after a request of ours (ActMore): nothing more to do. */
        response->action = 0;
        return WKX_RESULT_OK;
    }
}
