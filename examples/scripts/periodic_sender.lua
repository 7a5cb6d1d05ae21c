-- Periodic sender: sends a numbered line every PERIOD milliseconds and ends the connection after
-- COUNT lines. The send command sends one extra line at once.
COUNT = 5
PERIOD = 200
sent = 0

function sendLine()
    sent = sent + 1
    SendData('tick ' .. sent .. '\r\n')
end

function OnConnected()
    SetTimer(0, PERIOD)
end

function OnSendPush()
    sendLine()
end

function OnTimer(id)
    sendLine()
    if sent >= COUNT then
        KillTimer(0)
        Logput(1, 'sent ' .. sent .. ' lines, done')
        Disconnect()
    end
end

function OnReceive(recv)
end

function OnDisConnected()
end
