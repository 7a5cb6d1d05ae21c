/*
 * An example Wirelisk extension: a length-prefixed framer. The peer sends frames of a 2-byte
 * big-endian length followed by that many bytes; they may arrive cut anywhere, or several in one
 * block. The extension collects the bytes across Received calls and writes one information line
 * per complete frame into the log: its length and its first bytes in hex.
 *
 * One block can complete several frames, but a call carries one message. So the extension answers
 * with ActMore while frames are left: the program calls again at once, with a fresh message
 * buffer, and the next frame is logged.
 *
 * Connections run on their own threads, so the collected bytes live in thread-local storage and
 * are freed at Close. Built here as wkx_framer.so next to the wirelisk executable.
 */
#include "wirelisk/extension.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define FRAMER_TYPE 0x574B0002u
/* Bytes shown of a frame in its log line. */
#define SHOWN 32u

static const char kComment1[] = "Length-prefixed framer";
static const char kComment2[] = "Logs each frame of a 2-byte big-endian length and its body.";

static _Thread_local unsigned char* pending;
static _Thread_local size_t pendingLength;
static _Thread_local size_t pendingCapacity;

static int append(const unsigned char* bytes, size_t length)
{
    if (pendingLength + length > pendingCapacity) {
        size_t capacity = pendingCapacity ? pendingCapacity : 1024;
        while (capacity < pendingLength + length)
            capacity *= 2;
        unsigned char* bigger = (unsigned char*)realloc(pending, capacity);
        if (!bigger)
            return 0;
        pending = bigger;
        pendingCapacity = capacity;
    }
    memcpy(pending + pendingLength, bytes, length);
    pendingLength += length;
    return 1;
}

static size_t frameSize(void)
{
    if (pendingLength < 2)
        return 0;
    const size_t body = ((size_t)pending[0] << 8) | pending[1];
    return pendingLength >= 2 + body ? 2 + body : 0;
}

/* Logs the first complete frame, if any, and asks to be called again while another is complete. */
static void nextFrame(ExtResponse* response, ExtRequest* request)
{
    const size_t size = frameSize();
    if (size == 0 || !request->text || request->textSize < 64)
        return;
    const size_t body = size - 2;
    char* text = request->text;
    size_t used = (size_t)snprintf(text, request->textSize, "frame of %u bytes:", (unsigned)body);
    for (size_t i = 0; i < body && i < SHOWN && used + 4 < request->textSize; ++i)
        used += (size_t)snprintf(text + used, request->textSize - used, " %02X", pending[2 + i]);
    if (body > SHOWN && used + 5 < request->textSize)
        snprintf(text + used, request->textSize - used, " ...");
    response->severity = WKX_SEVERITY_INFORMATION;

    memmove(pending, pending + size, pendingLength - size);
    pendingLength -= size;
    if (frameSize() != 0)
        response->action = ActMore;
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
        response->param = FRAMER_TYPE;
        return WKX_RESULT_OK;
    case QueryComment:
        if (request->param > 1)
            return WKX_RESULT_FAILURE;
        response->data = (void*)(request->param == 0 ? kComment1 : kComment2);
        return WKX_RESULT_OK;
    case Open:
        response->param = 0; /* no settings */
        return WKX_RESULT_OK;
    case Received:
        if (request->dataLength != 0 && !append((const unsigned char*)request->data, request->dataLength))
            return WKX_RESULT_FAILURE;
        nextFrame(response, request);
        return WKX_RESULT_OK;
    case ActMore:
        /* Called again for the next complete frame. */
        nextFrame(response, request);
        return WKX_RESULT_OK;
    case Close:
        free(pending);
        pending = NULL;
        pendingLength = pendingCapacity = 0;
        return WKX_RESULT_OK;
    case Sending:
        response->param = 0;
        return WKX_RESULT_OK;
    default:
        return WKX_RESULT_OK;
    }
}
