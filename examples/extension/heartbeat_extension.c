/*
 * An example Wirelisk extension: a heartbeat. From the start of a connection it sends
 * "HB <n>\r\n" every period on timer 0, counting n from 1. A received block that begins with
 * "stop" stops the timer (ActKillTimer); one that begins with "start" starts it again.
 *
 * Settings: an 8-byte block, "WKXH" followed by the period in milliseconds as a 32-bit
 * little-endian number; a block that is missing or not ours means 1000 ms. EditSettings shows no
 * window (the library runs inside the GUI process, with no toolkit of its own there): it moves the
 * period on through 250, 500, 1000 and 2000 ms.
 *
 * Everything a connection needs travels in the two state words: the period in word 0, the count
 * in word 1. The sent text lives in thread-local storage, since every connection has its thread.
 * Built here as wkx_heartbeat.so next to the wirelisk executable.
 */
#include "wirelisk/extension.h"

#include <stdio.h>
#include <string.h>

#define HEARTBEAT_TYPE 0x574B0003u
#define SETTINGS_SIZE 8u
#define DEFAULT_PERIOD 1000u

static const char kComment1[] = "Heartbeat";
static const char kComment2[] = "Sends HB <n> every period; \"stop\" and \"start\" from the peer switch it. "
                                "Edit settings cycles the period (250/500/1000/2000 ms).";
static const uint32_t kPeriods[] = {250, 500, 1000, 2000};

static unsigned char editedSettings[SETTINGS_SIZE];
static _Thread_local char beat[32];

static uint32_t periodOf(const void* data, uint32_t length)
{
    const unsigned char* bytes = (const unsigned char*)data;
    if (!bytes || length != SETTINGS_SIZE || memcmp(bytes, "WKXH", 4) != 0)
        return DEFAULT_PERIOD;
    const uint32_t period = (uint32_t)bytes[4] | (uint32_t)bytes[5] << 8 | (uint32_t)bytes[6] << 16 | (uint32_t)bytes[7] << 24;
    return period ? period : DEFAULT_PERIOD;
}

static void say(ExtResponse* response, ExtRequest* request, const char* text)
{
    if (!request->text || request->textSize == 0)
        return;
    snprintf(request->text, request->textSize, "%s", text);
    response->severity = WKX_SEVERITY_INFORMATION;
}

static void startTimer(ExtResponse* response, const ExtRequest* request)
{
    response->action = ActSetTimer;
    response->param = 0; /* timer 0, ticking until stopped */
    response->period = request->state[0] ? request->state[0] : DEFAULT_PERIOD;
}

static int startsWith(const ExtRequest* request, const char* word)
{
    const size_t length = strlen(word);
    return request->data && request->dataLength >= length && memcmp(request->data, word, length) == 0;
}

WIRELISK_EXTENSION_EXPORT int32_t WIRELISK_EXTENSION_CALL CallBackWKX(ExtResponse* response, ExtRequest* request)
{
    if (!response || !request)
        return WKX_RESULT_FAILURE;
    response->state[0] = request->state[0];
    response->state[1] = request->state[1];

    switch (request->code) {
    case QueryVersion:
        response->action = WKX_VERSION_256;
        response->param = HEARTBEAT_TYPE;
        return WKX_RESULT_OK;
    case QueryComment:
        if (request->param > 1)
            return WKX_RESULT_FAILURE;
        response->data = (void*)(request->param == 0 ? kComment1 : kComment2);
        return WKX_RESULT_OK;
    case Open:
        response->param = 1; /* we have settings */
        response->state[0] = DEFAULT_PERIOD;
        return WKX_RESULT_OK;
    case EditSettings: {
        const uint32_t current = periodOf(request->data, request->dataLength);
        uint32_t next = kPeriods[0];
        for (size_t i = 0; i + 1 < sizeof kPeriods / sizeof kPeriods[0]; ++i)
            if (kPeriods[i] == current)
                next = kPeriods[i + 1];
        memcpy(editedSettings, "WKXH", 4);
        for (int i = 0; i < 4; ++i)
            editedSettings[4 + i] = (unsigned char)(next >> (8 * i));
        response->dataLength = SETTINGS_SIZE;
        response->data = editedSettings;
        return WKX_RESULT_OK;
    }
    case TakeSettings:
        response->state[0] = periodOf(request->data, request->dataLength);
        return WKX_RESULT_OK;
    case Start:
        startTimer(response, request);
        return WKX_RESULT_OK;
    case TimerTick: {
        response->state[1] = request->state[1] + 1;
        const int length = snprintf(beat, sizeof beat, "HB %u\r\n", response->state[1]);
        response->action = ActSend;
        response->param = 0;
        response->dataLength = (uint32_t)length;
        response->data = beat;
        return WKX_RESULT_OK;
    }
    case Received:
        if (startsWith(request, "stop")) {
            response->action = ActKillTimer;
            response->param = 0;
            say(response, request, "heartbeat stopped");
        } else if (startsWith(request, "start")) {
            startTimer(response, request);
            say(response, request, "heartbeat started");
        }
        return WKX_RESULT_OK;
    case Sending:
        response->param = 0;
        return WKX_RESULT_OK;
    default:
        return WKX_RESULT_OK;
    }
}
