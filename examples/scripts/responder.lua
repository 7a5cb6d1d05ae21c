-- Request/response: the first byte of each request selects the answer, as a simple device
-- protocol would. Unknown requests get NAK (0x15) followed by the byte that was not understood.
--   0x01  the version text "WLK-1.0" and CR LF
--   0x02  the request echoed back with its first byte changed to 0x82
--   0x03  the sum of the request's other bytes, as one byte
answers = {}

answers[0x01] = function(request)
    return 'WLK-1.0\r\n'
end

answers[0x02] = function(request)
    local reply = {0x82}
    for i = 2, #request do
        reply[#reply + 1] = request[i]
    end
    return reply
end

answers[0x03] = function(request)
    local sum = 0
    for i = 2, #request do
        sum = sum + request[i]
    end
    return {BitAnd(sum, 0xFF)}
end

function OnConnected()
end

function OnSendPush()
end

function OnTimer(id)
end

function OnReceive(request)
    local answer = answers[request[1]]
    if answer then
        SendData(answer(request))
    else
        SendData({0x15, request[1]})
        Logput(2, 'unknown request ' .. request[1])
    end
end

function OnDisConnected()
end
