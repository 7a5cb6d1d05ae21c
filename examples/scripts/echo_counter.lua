-- Echo with a counter: every block received is sent straight back, and the log shows how many
-- blocks and bytes have come so far. Use it on a TCP server port to stand in for an echo device.
blocks = 0
bytes = 0

function OnConnected()
    Logput(1, 'echo ready')
end

function OnSendPush()
    SendData(GetEditorData())
end

function OnTimer(id)
end

function OnReceive(recv)
    blocks = blocks + 1
    bytes = bytes + #recv
    SendData(recv)
    Logput(1, 'block ' .. blocks .. ', ' .. bytes .. ' bytes in all')
end

function OnDisConnected()
    Logput(1, 'echoed ' .. blocks .. ' blocks, ' .. bytes .. ' bytes')
end
