<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ja_JP">
<context>
    <name>ActionPage</name>
    <message>
        <source>次の周期受信が無ければ切断</source>
        <translation>Disconnect when nothing arrives within</translation>
    </message>
    <message>
        <source>周期</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>ミリ秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>送信データエディタから自動送信</source>
        <translation>Send from the send data editor automatically</translation>
    </message>
    <message>
        <source>送信データエディタにランダム領域を作成</source>
        <translation>Create random regions in the send data editor</translation>
    </message>
    <message>
        <source>ランダム設定...</source>
        <translation>Random settings...</translation>
    </message>
    <message>
        <source>送信１回毎に作成</source>
        <translation>Create anew for every send</translation>
    </message>
    <message>
        <source>秒毎に更新</source>
        <translation>Renew every (s)</translation>
    </message>
    <message>
        <source>送信したら切断する</source>
        <translation>Disconnect after sending</translation>
    </message>
    <message>
        <source>受信したら切断する</source>
        <translation>Disconnect after receiving</translation>
    </message>
    <message>
        <source>受信時動作</source>
        <translation>Reply on receive</translation>
    </message>
    <message>
        <source>受信したポート</source>
        <translation>The receiving port</translation>
    </message>
    <message>
        <source>ポート１の全接続ポート</source>
        <translation>Every connection of port 1</translation>
    </message>
    <message>
        <source>ポート２の全接続ポート</source>
        <translation>Every connection of port 2</translation>
    </message>
    <message>
        <source>対応するポート</source>
        <translation>The matching port</translation>
    </message>
    <message>
        <source>送信データエディタの内容を返信</source>
        <translation>Reply with the send data editor&apos;s contents</translation>
    </message>
    <message>
        <source>受信したデータを返信</source>
        <translation>Echo the received data</translation>
    </message>
    <message>
        <source>受信したバイト数分の単一データを返信(16進)</source>
        <translation>Reply with one byte, as many as received (hex)</translation>
    </message>
    <message>
        <source>拡張動作を行う</source>
        <translation>Use an extension</translation>
    </message>
    <message>
        <source>ｽｸﾘﾌﾟﾄ制御を行う</source>
        <translation>Use a script</translation>
    </message>
</context>
<context>
    <name>CHexEditSend</name>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀ</source>
        <translation>Send Data Editor</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CLogview</name>
    <message>
        <source>ﾌﾟﾛﾊﾟﾃｨ...</source>
        <translation>Properties...</translation>
    </message>
    <message>
        <source>選択範囲から応答ルールを作成...</source>
        <translation>Make Responder Rules from Selection...</translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀ</source>
        <translation>Send Data Editor</translation>
    </message>
    <message>
        <source>詳細ﾛｸﾞﾃﾞｰﾀ</source>
        <translation>Log Data Details</translation>
    </message>
    <message>
        <source>接続状況</source>
        <translation>Connections</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ</source>
        <translation>Send Data Explorer</translation>
    </message>
    <message>
        <source>COM制御1</source>
        <translation>COM Control 1</translation>
    </message>
    <message>
        <source>COM制御2</source>
        <translation>COM Control 2</translation>
    </message>
    <message>
        <source>ｽｸﾘﾌﾟﾄ1</source>
        <translation>Script 1</translation>
    </message>
    <message>
        <source>ｽｸﾘﾌﾟﾄ2</source>
        <translation>Script 2</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>ﾃｰﾏ(&amp;M)</source>
        <translation>The&amp;me</translation>
    </message>
    <message>
        <source>通信(&amp;C)</source>
        <translation>&amp;Communication</translation>
    </message>
    <message>
        <source>ﾂｰﾙ(&amp;T)</source>
        <translation>&amp;Tools</translation>
    </message>
    <message>
        <source>ﾍﾙﾌﾟ(&amp;H)</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰ</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>実行中のﾎﾟｰﾄを終了して、ﾃｽﾄｼﾅﾘｵを実行します。
よろしいですか？</source>
        <translation>The running ports will be stopped to run the test scenario.
Continue?</translation>
    </message>
</context>
<context>
    <name>CaptureSettingsSheet</name>
    <message>
        <source>ｷｬﾌﾟﾁｬIPｱﾄﾞﾚｽ</source>
        <translation>Capture IP address</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀ部文字ｺｰﾄﾞ</source>
        <translation>Data text encoding</translation>
    </message>
    <message>
        <source>保存を行う</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ切替時に表示ﾛｸﾞを削除する。</source>
        <translation>Clear the shown log when the file changes.</translation>
    </message>
    <message>
        <source>通信ログの自動保存</source>
        <translation>Automatic saving of the communication log</translation>
    </message>
    <message>
        <source>ディレクトリ</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>ファイル頭文字</source>
        <translation>File name prefix</translation>
    </message>
    <message>
        <source>ｷｬﾌﾟﾁｬ設定</source>
        <translation>Capture Settings</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>適用</source>
        <translation>Apply</translation>
    </message>
</context>
<context>
    <name>CaptureText</name>
    <message>
        <source>ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ - %1.%2.%3.%4</source>
        <translation>Packet Capture - %1.%2.%3.%4</translation>
    </message>
</context>
<context>
    <name>ComControlPane</name>
    <message>
        <source>CTS - Clear To Send (送信可)</source>
        <translation>CTS - Clear To Send</translation>
    </message>
    <message>
        <source>DSR - Data Set Ready (データセットレディ)</source>
        <translation>DSR - Data Set Ready</translation>
    </message>
    <message>
        <source>RLSD - Receive Line Signal Detect (CD, キャリア検出)</source>
        <translation>RLSD - Receive Line Signal Detect (CD, carrier detect)</translation>
    </message>
    <message>
        <source>FRM - フレーミングエラー (CE_FRAME)</source>
        <translation>FRM - framing error (CE_FRAME)</translation>
    </message>
    <message>
        <source>OVR - オーバーランエラー (CE_OVERRUN)</source>
        <translation>OVR - overrun error (CE_OVERRUN)</translation>
    </message>
    <message>
        <source>PRT - パリティエラー (CE_RXPARITY)</source>
        <translation>PRT - parity error (CE_RXPARITY)</translation>
    </message>
    <message>
        <source>BRK - ブレーク検出 (CE_BREAK)</source>
        <translation>BRK - break detected (CE_BREAK)</translation>
    </message>
    <message>
        <source>BREAK - ブレーク送信</source>
        <translation>BREAK - send a break</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀｸﾘｱ</source>
        <translation>Clear Data</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀ吐出</source>
        <translation>Flush</translation>
    </message>
    <message>
        <source>ﾊﾞｯﾌｧ内のﾃﾞｰﾀを受信ﾃﾞｰﾀとして吐き出します。</source>
        <translation>Hands the buffered data on as received data.</translation>
    </message>
</context>
<context>
    <name>ComPage</name>
    <message>
        <source>選択してください</source>
        <translation>Please choose</translation>
    </message>
    <message>
        <source>設定...</source>
        <translation>Settings...</translation>
    </message>
    <message>
        <source>生データ</source>
        <translation>Raw data</translation>
    </message>
    <message>
        <source>固定サイズ</source>
        <translation>Fixed size</translation>
    </message>
    <message>
        <source>特定Char</source>
        <translation>Delimiter char</translation>
    </message>
    <message>
        <source>データサイズ</source>
        <translation>Data size</translation>
    </message>
    <message>
        <source>Char指定</source>
        <translation>Char</translation>
    </message>
    <message>
        <source>リトライ周期（通信終了後、自動で処理を繰り返します。）</source>
        <translation>Retry interval (repeats automatically after the communication ends)</translation>
    </message>
    <message>
        <source>通信ポート</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>ボーレート</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>データビット</source>
        <translation>Data bits</translation>
    </message>
    <message>
        <source>パリティ</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>ストップビット</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>フロー制御</source>
        <translation>Flow control</translation>
    </message>
    <message>
        <source>送信バッファサイズ</source>
        <translation>Send buffer size</translation>
    </message>
    <message>
        <source>受信バッファサイズ</source>
        <translation>Receive buffer size</translation>
    </message>
    <message>
        <source>データの区切り</source>
        <translation>Data framing</translation>
    </message>
    <message>
        <source>ミリ秒</source>
        <translation>ms</translation>
    </message>
</context>
<context>
    <name>ComToolDialog</name>
    <message>
        <source>(なし)</source>
        <translation>(none)</translation>
    </message>
    <message>
        <source> (設定)</source>
        <translation> (set)</translation>
    </message>
    <message>
        <source> (見つかりません)</source>
        <translation> (not found)</translation>
    </message>
    <message>
        <source>COMツール</source>
        <translation>COM Tool</translation>
    </message>
    <message>
        <source>実行</source>
        <translation>Run</translation>
    </message>
    <message>
        <source>割り当て</source>
        <translation>Assign</translation>
    </message>
    <message>
        <source>自動に戻す</source>
        <translation>Back to automatic</translation>
    </message>
    <message>
        <source>デバイス</source>
        <translation>Device</translation>
    </message>
</context>
<context>
    <name>CommSettingsDialog</name>
    <message>
        <source>通信設定</source>
        <translation>Communication Settings</translation>
    </message>
    <message>
        <source>詳細</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>応答ルール</source>
        <translation>Responder rules</translation>
    </message>
</context>
<context>
    <name>CommandTable</name>
    <message>
        <source>新規作成(&amp;N)...	Ctrl+N</source>
        <translation>&amp;New...	Ctrl+N</translation>
    </message>
    <message>
        <source>新しい通信セットを作成します。
新規作成</source>
        <translation>Creates a new communication set.
New</translation>
    </message>
    <message>
        <source>開く(&amp;O)...	Ctrl+O</source>
        <translation>&amp;Open...	Ctrl+O</translation>
    </message>
    <message>
        <source>通信セットのファイルを開きます。
開く</source>
        <translation>Opens a communication set file.
Open</translation>
    </message>
    <message>
        <source>保存(&amp;S)	Ctrl+S</source>
        <translation>&amp;Save	Ctrl+S</translation>
    </message>
    <message>
        <source>通信セットを上書き保存します。
保存</source>
        <translation>Saves the communication set.
Save</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;A)...</source>
        <translation>Save &amp;As...</translation>
    </message>
    <message>
        <source>通信セットに名前を付けて保存します。
名前を付けて保存</source>
        <translation>Saves the communication set under a new name.
Save As</translation>
    </message>
    <message>
        <source>ﾛｸﾞﾌｧｲﾙの読込(&amp;L)...</source>
        <translation>Read &amp;Log File...</translation>
    </message>
    <message>
        <source>保存したﾛｸﾞﾌｧｲﾙを読み込みます。
ﾛｸﾞﾌｧｲﾙの読込</source>
        <translation>Reads a saved log file.
Read Log File</translation>
    </message>
    <message>
        <source>ﾛｸﾞﾌｧｲﾙの保存(&amp;W)...</source>
        <translation>&amp;Write Log File...</translation>
    </message>
    <message>
        <source>通信ﾛｸﾞをﾌｧｲﾙに保存します。
ﾛｸﾞﾌｧｲﾙの保存</source>
        <translation>Saves the communication log to a file.
Save Log File</translation>
    </message>
    <message>
        <source>ﾛｸﾞをﾃｷｽﾄで出力(&amp;C)...</source>
        <translation>&amp;Export Log as Text...</translation>
    </message>
    <message>
        <source>通信ﾛｸﾞをCSVまたはﾃｷｽﾄで出力します。
ﾛｸﾞをﾃｷｽﾄで出力</source>
        <translation>Exports the communication log as CSV or text.
Export Log as Text</translation>
    </message>
    <message>
        <source>関連付け...(&amp;O)</source>
        <translation>File Associa&amp;tion...</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙの関連付けを設定します。
関連付け</source>
        <translation>Sets up the file association.
File Association</translation>
    </message>
    <message>
        <source>ｱﾌﾟﾘｹｰｼｮﾝの終了(&amp;X)</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>ｱﾌﾟﾘｹｰｼｮﾝを終了します。
終了</source>
        <translation>Quits the application.
Exit</translation>
    </message>
    <message>
        <source>通信設定(&amp;S)...	F12</source>
        <translation>Communication &amp;Settings...	F12</translation>
    </message>
    <message>
        <source>通信の設定を行います。
通信設定</source>
        <translation>Sets up the communication.
Communication Settings</translation>
    </message>
    <message>
        <source>その他の設定(&amp;D)...	F11</source>
        <translation>&amp;Other Settings...	F11</translation>
    </message>
    <message>
        <source>ｼｽﾃﾑ、ﾛｸﾞ、ｴﾃﾞｨﾀの設定を行います。
その他の設定</source>
        <translation>Sets up the system, the log and the editors.
Other Settings</translation>
    </message>
    <message>
        <source>最前面に表示(&amp;T)	Ctrl+T</source>
        <translation>Always on &amp;Top	Ctrl+T</translation>
    </message>
    <message>
        <source>ｳｨﾝﾄﾞｳを常に最前面に表示します。
最前面に表示</source>
        <translation>Keeps the window above all others.
Always on Top</translation>
    </message>
    <message>
        <source>自動ｽｸﾛｰﾙ(&amp;A)</source>
        <translation>&amp;Auto Scroll</translation>
    </message>
    <message>
        <source>新しいﾛｸﾞを自動でｽｸﾛｰﾙ表示します。
自動ｽｸﾛｰﾙ</source>
        <translation>Scrolls to new log records automatically.
Auto Scroll</translation>
    </message>
    <message>
        <source>ﾛｸﾞ削除(&amp;E)	F8</source>
        <translation>Cl&amp;ear Log	F8</translation>
    </message>
    <message>
        <source>表示中のﾛｸﾞを削除します。
ﾛｸﾞ削除</source>
        <translation>Deletes the shown log.
Clear Log</translation>
    </message>
    <message>
        <source>Port1 処理開始(&amp;G)	Ctrl+1</source>
        <translation>Port1 Start(&amp;G)	Ctrl+1</translation>
    </message>
    <message>
        <source>通信処理を開始します。(ﾎﾟｰﾄ1)
ﾎﾟｰﾄ1 通信開始</source>
        <translation>Starts the communication. (port 1)
Start Port 1</translation>
    </message>
    <message>
        <source>Port1 ﾃﾞｰﾀ送信(&amp;1)	Ctrl+2</source>
        <translation>Port&amp;1 Send Data	Ctrl+2</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀの内容を送信します。(ﾎﾟｰﾄ1)
ﾎﾟｰﾄ1 ﾃﾞｰﾀ送信</source>
        <translation>Sends the send data editor&apos;s contents. (port 1)
Send on Port 1</translation>
    </message>
    <message>
        <source>Port1 処理終了(&amp;H)	Ctrl+3</source>
        <translation>Port1 Stop(&amp;H)	Ctrl+3</translation>
    </message>
    <message>
        <source>通信処理を終了します。(ﾎﾟｰﾄ1)
ﾎﾟｰﾄ1 通信終了</source>
        <translation>Stops the communication. (port 1)
Stop Port 1</translation>
    </message>
    <message>
        <source>Port2 処理開始(&amp;J)	Ctrl+4</source>
        <translation>Port2 Start(&amp;J)	Ctrl+4</translation>
    </message>
    <message>
        <source>通信処理を開始します。(ﾎﾟｰﾄ2)
ﾎﾟｰﾄ2 通信開始</source>
        <translation>Starts the communication. (port 2)
Start Port 2</translation>
    </message>
    <message>
        <source>Port2 ﾃﾞｰﾀ送信(&amp;2)	Ctrl+5</source>
        <translation>Port&amp;2 Send Data	Ctrl+5</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀの内容を送信します。(ﾎﾟｰﾄ2)
ﾎﾟｰﾄ2 ﾃﾞｰﾀ送信</source>
        <translation>Sends the send data editor&apos;s contents. (port 2)
Send on Port 2</translation>
    </message>
    <message>
        <source>Port2 処理終了(&amp;K)	Ctrl+6</source>
        <translation>Port2 Stop(&amp;K)	Ctrl+6</translation>
    </message>
    <message>
        <source>通信処理を終了します。(ﾎﾟｰﾄ2)
ﾎﾟｰﾄ2 通信終了</source>
        <translation>Stops the communication. (port 2)
Stop Port 2</translation>
    </message>
    <message>
        <source>ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ(&amp;P)...	Ctrl+P</source>
        <translation>&amp;Packet Capture...	Ctrl+P</translation>
    </message>
    <message>
        <source>ﾊﾟｹｯﾄｷｬﾌﾟﾁｬを開きます。
ﾊﾟｹｯﾄｷｬﾌﾟﾁｬ</source>
        <translation>Opens the packet capture.
Packet Capture</translation>
    </message>
    <message>
        <source>ｺﾏﾝﾄﾞ発行ﾂｰﾙ(&amp;N)...</source>
        <translation>&amp;Network Command Tool...</translation>
    </message>
    <message>
        <source>ﾈｯﾄﾜｰｸｺﾏﾝﾄﾞを実行します。
ｺﾏﾝﾄﾞ発行ﾂｰﾙ</source>
        <translation>Runs network commands.
Command Tool</translation>
    </message>
    <message>
        <source>ｿｹｯﾄｴﾗｰ一覧(&amp;E)...</source>
        <translation>Socket &amp;Errors...</translation>
    </message>
    <message>
        <source>ｿｹｯﾄｴﾗｰの一覧を表示します。
ｿｹｯﾄｴﾗｰ一覧</source>
        <translation>Lists the socket errors.
Socket Errors</translation>
    </message>
    <message>
        <source>COMﾂｰﾙ(&amp;C)...</source>
        <translation>&amp;COM Tool...</translation>
    </message>
    <message>
        <source>COMﾎﾟｰﾄの情報を表示します。
COMﾂｰﾙ</source>
        <translation>Shows the COM ports.
COM Tool</translation>
    </message>
    <message>
        <source>ﾃｽﾄｼﾅﾘｵの実行(&amp;R)...</source>
        <translation>&amp;Run Test Scenario...</translation>
    </message>
    <message>
        <source>ﾃｽﾄｼﾅﾘｵを開いて、ﾎﾟｰﾄで実行します。
ﾃｽﾄｼﾅﾘｵの実行</source>
        <translation>Opens a test scenario and runs it on the ports.
Run Test Scenario</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰ(&amp;T)</source>
        <translation>&amp;Toolbar</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰの表示/非表示を切り替えます。
ﾂｰﾙ ﾊﾞｰ</source>
        <translation>Shows or hides the toolbar.
Toolbar</translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰ(&amp;S)</source>
        <translation>&amp;Status Bar</translation>
    </message>
    <message>
        <source>ｽﾃｰﾀｽ ﾊﾞｰの表示/非表示を切り替えます。
ｽﾃｰﾀｽ ﾊﾞｰ</source>
        <translation>Shows or hides the status bar.
Status Bar</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀ</source>
        <translation>Send Data Editor</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀの表示/非表示を切り替えます。
送信ﾃﾞｰﾀｴﾃﾞｨﾀ</source>
        <translation>Shows or hides the send data editor.
Send Data Editor</translation>
    </message>
    <message>
        <source>詳細ﾛｸﾞﾃﾞｰﾀ</source>
        <translation>Log Data Details</translation>
    </message>
    <message>
        <source>詳細ﾛｸﾞﾃﾞｰﾀの表示/非表示を切り替えます。
詳細ﾛｸﾞﾃﾞｰﾀ</source>
        <translation>Shows or hides the log data details.
Log Data Details</translation>
    </message>
    <message>
        <source>接続状況</source>
        <translation>Connections</translation>
    </message>
    <message>
        <source>接続状況の表示/非表示を切り替えます。
接続状況</source>
        <translation>Shows or hides the connections.
Connections</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ</source>
        <translation>Send Data Explorer</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗの表示/非表示を切り替えます。
送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ</source>
        <translation>Shows or hides the send data explorer.
Send Data Explorer</translation>
    </message>
    <message>
        <source>COMポート(1)制御</source>
        <translation>COM Port (1) Control</translation>
    </message>
    <message>
        <source>COMポート(1)制御の表示/非表示を切り替えます。
COM制御1</source>
        <translation>Shows or hides the COM port (1) control.
COM Control 1</translation>
    </message>
    <message>
        <source>COMポート(2)制御</source>
        <translation>COM Port (2) Control</translation>
    </message>
    <message>
        <source>COMポート(2)制御の表示/非表示を切り替えます。
COM制御2</source>
        <translation>Shows or hides the COM port (2) control.
COM Control 2</translation>
    </message>
    <message>
        <source>ｽｸﾘﾌﾟﾄ(1)</source>
        <translation>Script (1)</translation>
    </message>
    <message>
        <source>ｽｸﾘﾌﾟﾄ(1)の表示/非表示を切り替えます。
ｽｸﾘﾌﾟﾄ1</source>
        <translation>Shows or hides script (1).
Script 1</translation>
    </message>
    <message>
        <source>ｽｸﾘﾌﾟﾄ(2)</source>
        <translation>Script (2)</translation>
    </message>
    <message>
        <source>ｽｸﾘﾌﾟﾄ(2)の表示/非表示を切り替えます。
ｽｸﾘﾌﾟﾄ2</source>
        <translation>Shows or hides script (2).
Script 2</translation>
    </message>
    <message>
        <source>画面のﾃｰﾏを切り替えます。
Visual Studio 2005</source>
        <translation>Changes the look of the windows.
Visual Studio 2005</translation>
    </message>
    <message>
        <source>画面のﾃｰﾏを切り替えます。
MS Office 2003</source>
        <translation>Changes the look of the windows.
MS Office 2003</translation>
    </message>
    <message>
        <source>画面のﾃｰﾏを切り替えます。
MS Office XP</source>
        <translation>Changes the look of the windows.
MS Office XP</translation>
    </message>
    <message>
        <source>画面のﾃｰﾏを切り替えます。
MS Office 2000</source>
        <translation>Changes the look of the windows.
MS Office 2000</translation>
    </message>
    <message>
        <source>Wirelisk の情報(&amp;A)...</source>
        <translation>&amp;About Wirelisk...</translation>
    </message>
    <message>
        <source>ﾌﾟﾛｸﾞﾗﾑの情報、ﾊﾞｰｼﾞｮﾝを表示します。
ﾊﾞｰｼﾞｮﾝ情報</source>
        <translation>Shows the program&apos;s information and version.
About</translation>
    </message>
    <message>
        <source>ｻﾎﾟｰﾄﾍﾟｰｼﾞ(&amp;S)...</source>
        <translation>&amp;Support Page...</translation>
    </message>
    <message>
        <source>ｻﾎﾟｰﾄﾍﾟｰｼﾞを開きます。
ｻﾎﾟｰﾄﾍﾟｰｼﾞ</source>
        <translation>Opens the support page.
Support Page</translation>
    </message>
    <message>
        <source>ｳｨﾝﾄﾞｳ表示(&amp;D)</source>
        <translation>Show Win&amp;dow</translation>
    </message>
    <message>
        <source>ｳｨﾝﾄﾞｳを表示します。
ｳｨﾝﾄﾞｳ表示</source>
        <translation>Shows the window.
Show Window</translation>
    </message>
</context>
<context>
    <name>CommandToolDialog</name>
    <message>
        <source>コマンド発行ツール</source>
        <translation>Command Tool</translation>
    </message>
    <message>
        <source> (見つかりません)</source>
        <translation> (not found)</translation>
    </message>
    <message>
        <source>ホスト名称(IP)</source>
        <translation>Host name (IP)</translation>
    </message>
    <message>
        <source>パラメータ</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>コマンド</source>
        <translation>Command</translation>
    </message>
    <message>
        <source>状況</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>コマンドが見つかりません: %1
</source>
        <translation>Command not found: %1
</translation>
    </message>
</context>
<context>
    <name>ConnectionPage</name>
    <message>
        <source>このポートを使用する。</source>
        <translation>Use this port.</translation>
    </message>
    <message>
        <source>TCP:クライアント</source>
        <translation>TCP:Client</translation>
    </message>
    <message>
        <source>TCP:サーバ</source>
        <translation>TCP:Server</translation>
    </message>
    <message>
        <source>ｿｹｯﾄｵﾌﾟｼｮﾝ</source>
        <translation>Socket Options</translation>
    </message>
    <message>
        <source>通信タイプ</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>内部プログラム受信バッファサイズ</source>
        <translation>Program receive buffer size</translation>
    </message>
</context>
<context>
    <name>ConnectionTableView</name>
    <message>
        <source>接続状況</source>
        <translation>Connections</translation>
    </message>
</context>
<context>
    <name>DataAnalysisDialog</name>
    <message>
        <source>データ解析</source>
        <translation>Data Analysis</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>DllSelectDialog</name>
    <message>
        <source>DLL選択</source>
        <translation>Select DLL</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>EditorCommands</name>
    <message>
        <source>元に戻す(&amp;U)	Ctrl+Z</source>
        <translation>&amp;Undo	Ctrl+Z</translation>
    </message>
    <message>
        <source>やりなおし(&amp;Y)	Ctrl+Y</source>
        <translation>&amp;Redo	Ctrl+Y</translation>
    </message>
    <message>
        <source>全て選択(&amp;A)	Ctrl+A</source>
        <translation>Select &amp;All	Ctrl+A</translation>
    </message>
    <message>
        <source>ｺﾋﾟｰ(&amp;C)	Ctrl+C</source>
        <translation>&amp;Copy	Ctrl+C</translation>
    </message>
    <message>
        <source>切り取り(&amp;T)	Ctrl+X</source>
        <translation>Cu&amp;t	Ctrl+X</translation>
    </message>
    <message>
        <source>貼り付け(&amp;P)	Ctrl+V</source>
        <translation>&amp;Paste	Ctrl+V</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀ解析(&amp;L)...</source>
        <translation>Ana&amp;lyse Data...</translation>
    </message>
    <message>
        <source>マーカー(&amp;M)...</source>
        <translation>&amp;Marker...</translation>
    </message>
    <message>
        <source>マーカー情報(&amp;I)...</source>
        <translation>Marker L&amp;ist...</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀｸﾘｱ(&amp;N)...</source>
        <translation>Clear Data(&amp;N)...</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを読み込む(&amp;R)...</source>
        <translation>&amp;Read File...</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙに保存</source>
        <translation>Save to File</translation>
    </message>
    <message>
        <source>名前を付けて保存(&amp;S)...</source>
        <translation>&amp;Save As...</translation>
    </message>
    <message>
        <source>ﾃｷｽﾄ入力(&amp;E)...</source>
        <translation>T&amp;ext Input...</translation>
    </message>
    <message>
        <source>ﾌﾟﾛﾊﾟﾃｨ...</source>
        <translation>Properties...</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙに保存(&amp;S)...</source>
        <translation>&amp;Save to File...</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る(&amp;T)</source>
        <translation>Send &amp;to Send Data Editor</translation>
    </message>
</context>
<context>
    <name>EditorSettingsPage</name>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀ</source>
        <translation>Send Data Editor</translation>
    </message>
    <message>
        <source>詳細ﾛｸﾞﾃﾞｰﾀ</source>
        <translation>Log Data Details</translation>
    </message>
    <message>
        <source>COM制御1</source>
        <translation>COM Control 1</translation>
    </message>
    <message>
        <source>COM制御2</source>
        <translation>COM Control 2</translation>
    </message>
    <message>
        <source>ヘッダ表示</source>
        <translation>Show header</translation>
    </message>
    <message>
        <source>アドレス表示</source>
        <translation>Show addresses</translation>
    </message>
    <message>
        <source>4桁</source>
        <translation>4 digits</translation>
    </message>
    <message>
        <source>8桁</source>
        <translation>8 digits</translation>
    </message>
    <message>
        <source>ASCIIコード表示</source>
        <translation>Show ASCII text</translation>
    </message>
    <message>
        <source>文字色</source>
        <translation>Text colour</translation>
    </message>
    <message>
        <source>背景色</source>
        <translation>Background colour</translation>
    </message>
    <message>
        <source>フォントサイズ</source>
        <translation>Font size</translation>
    </message>
    <message>
        <source>バイナリ表示</source>
        <translation>Binary view</translation>
    </message>
    <message>
        <source>アドレス部桁数</source>
        <translation>Address digits</translation>
    </message>
    <message>
        <source>文字コード</source>
        <translation>Text encoding</translation>
    </message>
</context>
<context>
    <name>ExtensionPage</name>
    <message>
        <source>DLLを選択...</source>
        <translation>Select DLL...</translation>
    </message>
    <message>
        <source>DLLをクリア...</source>
        <translation>Clear DLL...</translation>
    </message>
    <message>
        <source>詳細設定...</source>
        <translation>Details...</translation>
    </message>
    <message>
        <source>選択中のDLL</source>
        <translation>Selected DLL</translation>
    </message>
    <message>
        <source>信頼されていないフォルダーの通信セットのため、DLLは読み込んでいません。</source>
        <translation>The DLL was not loaded: the communication set is in a folder that is not trusted.</translation>
    </message>
</context>
<context>
    <name>FileAssociationDialog</name>
    <message>
        <source>関連付け</source>
        <translation>File Association</translation>
    </message>
    <message>
        <source>関連付けを行うと設定ファイルからプログラムの起動が行えます。</source>
        <translation>With the association, opening a settings file starts the program.</translation>
    </message>
    <message>
        <source>関連付けを行う</source>
        <translation>Associate</translation>
    </message>
    <message>
        <source>関連付けを解除する</source>
        <translation>Remove the association</translation>
    </message>
</context>
<context>
    <name>FilterEntryDialog</name>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ﾌｨﾙﾀ設定</source>
        <translation>Filter Settings</translation>
    </message>
    <message>
        <source>(指定なし)</source>
        <translation>(any)</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>ﾊﾞｲﾄ設定</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>ｱﾄﾞﾚｽ(16進)</source>
        <translation>Address (hex)</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀ(16進)</source>
        <translation>Data (hex)</translation>
    </message>
</context>
<context>
    <name>FilterPage</name>
    <message>
        <source>全て表示(ﾁｪｯｸ有は色有効)</source>
        <translation>Show all (colour the checked)</translation>
    </message>
    <message>
        <source>ﾁｪｯｸ有を表示する</source>
        <translation>Show the checked</translation>
    </message>
    <message>
        <source>ﾁｪｯｸ有を表示しない</source>
        <translation>Hide the checked</translation>
    </message>
    <message>
        <source>読み込み(&amp;R)...</source>
        <translation>&amp;Read...</translation>
    </message>
    <message>
        <source>保存(&amp;S)...</source>
        <translation>&amp;Save...</translation>
    </message>
</context>
<context>
    <name>FilterPageButtons</name>
    <message>
        <source>新規(&amp;N)...</source>
        <translation>&amp;New...</translation>
    </message>
    <message>
        <source>編集(&amp;E)...</source>
        <translation>&amp;Edit...</translation>
    </message>
    <message>
        <source>削除(&amp;D)...</source>
        <translation>&amp;Delete...</translation>
    </message>
    <message>
        <source>上へ(&amp;U)</source>
        <translation>&amp;Up</translation>
    </message>
    <message>
        <source>下へ(&amp;W)</source>
        <translation>Down(&amp;W)</translation>
    </message>
    <message>
        <source>全て削除(&amp;A)...</source>
        <translation>Delete &amp;All...</translation>
    </message>
</context>
<context>
    <name>FlowControlDialog</name>
    <message>
        <source>フロー制御設定</source>
        <translation>Flow Control Settings</translation>
    </message>
    <message>
        <source>XonChar(16進)</source>
        <translation>XonChar (hex)</translation>
    </message>
    <message>
        <source>XoffChar(16進)</source>
        <translation>XoffChar (hex)</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>HostLookupDialog</name>
    <message>
        <source>IPアドレスを取得中です。</source>
        <translation>Looking up the IP addresses.</translation>
    </message>
    <message>
        <source>IPアドレスの取得に失敗しました。</source>
        <translation>The IP addresses could not be looked up.</translation>
    </message>
    <message>
        <source>IPアドレスを選択してください。</source>
        <translation>Please choose an IP address.</translation>
    </message>
    <message>
        <source>IPアドレス取得</source>
        <translation>Look Up IP Address</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>ホスト名称入力</source>
        <translation>Host name</translation>
    </message>
</context>
<context>
    <name>LogCommands</name>
    <message>
        <source>選択範囲に応答のある要求がありません。</source>
        <translation>The selection holds no request that was answered.</translation>
    </message>
    <message>
        <source>一部の記録は応答ルールになりませんでした。</source>
        <translation>Some records did not become responder rules.</translation>
    </message>
</context>
<context>
    <name>LogDisplayPage</name>
    <message>
        <source>日付フォーマット</source>
        <translation>Date format</translation>
    </message>
    <message>
        <source>バイト数</source>
        <translation>Byte count</translation>
    </message>
    <message>
        <source>バイナリダイジェスト</source>
        <translation>Hex digest</translation>
    </message>
    <message>
        <source>アスキーダイジェスト</source>
        <translation>ASCII digest</translation>
    </message>
    <message>
        <source>ポート１</source>
        <translation>Port 1</translation>
    </message>
    <message>
        <source>ポート２</source>
        <translation>Port 2</translation>
    </message>
    <message>
        <source>メッセージの表示</source>
        <translation>Show messages</translation>
    </message>
    <message>
        <source>送信ログの表示</source>
        <translation>Show sent data</translation>
    </message>
    <message>
        <source>受信ログの表示</source>
        <translation>Show received data</translation>
    </message>
    <message>
        <source>背景色</source>
        <translation>Background colour</translation>
    </message>
    <message>
        <source>メッセージ文字色</source>
        <translation>Message text colour</translation>
    </message>
    <message>
        <source>送信ログ文字色</source>
        <translation>Sent data text colour</translation>
    </message>
    <message>
        <source>受信ログ文字色</source>
        <translation>Received data text colour</translation>
    </message>
</context>
<context>
    <name>LogExportFormatDialog</name>
    <message>
        <source>保存形式</source>
        <translation>Format</translation>
    </message>
    <message>
        <source>CSV(ﾀﾞｲｼﾞｪｽﾄ)</source>
        <translation>CSV (digest)</translation>
    </message>
    <message>
        <source>ﾃｷｽﾄ</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>英語で書き出す</source>
        <translation>Write in English</translation>
    </message>
</context>
<context>
    <name>LogSettingsPage</name>
    <message>
        <source>保存するログの件数</source>
        <translation>Log records kept</translation>
    </message>
    <message>
        <source>保存を行う</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>通信ログの自動保存</source>
        <translation>Automatic saving of the communication log</translation>
    </message>
    <message>
        <source>ディレクトリ</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>ファイル頭文字</source>
        <translation>File name prefix</translation>
    </message>
    <message>
        <source>デザイン</source>
        <translation>Design</translation>
    </message>
    <message>
        <source>フォントサイズ</source>
        <translation>Font size</translation>
    </message>
</context>
<context>
    <name>MarkerListDialog</name>
    <message>
        <source>マーカー情報</source>
        <translation>Markers</translation>
    </message>
    <message>
        <source>編集(&amp;E)...</source>
        <translation>&amp;Edit...</translation>
    </message>
    <message>
        <source>削除(&amp;D)...</source>
        <translation>&amp;Delete...</translation>
    </message>
    <message>
        <source>上へ(&amp;U)</source>
        <translation>&amp;Up</translation>
    </message>
    <message>
        <source>下へ(&amp;W)</source>
        <translation>Down(&amp;W)</translation>
    </message>
    <message>
        <source>全て削除(&amp;A)...</source>
        <translation>Delete &amp;All...</translation>
    </message>
    <message>
        <source>読み込み(&amp;R)...</source>
        <translation>&amp;Read...</translation>
    </message>
    <message>
        <source>保存(&amp;S)...</source>
        <translation>&amp;Save...</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>MarkerSettingsDialog</name>
    <message>
        <source>マーカー設定</source>
        <translation>Marker Settings</translation>
    </message>
    <message>
        <source>テキスト</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>背景</source>
        <translation>Background</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>コメント</source>
        <translation>Comment</translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>信頼する</source>
        <translation>Trust</translation>
    </message>
    <message>
        <source>実行しない</source>
        <translation>Do not run</translation>
    </message>
</context>
<context>
    <name>OtherSettingsDialog</name>
    <message>
        <source>その他の設定</source>
        <translation>Other Settings</translation>
    </message>
</context>
<context>
    <name>PacketEditDialog</name>
    <message>
        <source>ﾊﾟｹｯﾄ編集</source>
        <translation>Packet Edit</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙに保存(&amp;S)...</source>
        <translation>&amp;Save to File...</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る(&amp;E)</source>
        <translation>S&amp;end to Send Data Editor</translation>
    </message>
    <message>
        <source>閉じる(&amp;C)</source>
        <translation>&amp;Close</translation>
    </message>
</context>
<context>
    <name>PacketMonitorFrame</name>
    <message>
        <source>ｷｬﾌﾟﾁｬ開始(&amp;S)</source>
        <translation>&amp;Start Capture</translation>
    </message>
    <message>
        <source>ｷｬﾌﾟﾁｬ停止(&amp;E)</source>
        <translation>Stop Captur&amp;e</translation>
    </message>
    <message>
        <source>設定(&amp;S)</source>
        <translation>&amp;Settings</translation>
    </message>
    <message>
        <source>ｳｨﾝﾄﾞｳを閉じる(&amp;C)</source>
        <translation>&amp;Close Window</translation>
    </message>
    <message>
        <source>ﾊﾟｹｯﾄﾍｯﾀﾞ</source>
        <translation>Packet Header</translation>
    </message>
    <message>
        <source>ﾊﾞｲﾅﾘﾃﾞｰﾀ</source>
        <translation>Binary Data</translation>
    </message>
    <message>
        <source>最前面に表示(&amp;T)</source>
        <translation>Always on &amp;Top</translation>
    </message>
    <message>
        <source>自動ｽｸﾛｰﾙ(&amp;A)</source>
        <translation>&amp;Auto Scroll</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀ削除(&amp;D)</source>
        <translation>&amp;Delete Data</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀにｾｯﾄ(&amp;S)</source>
        <translation>&amp;Set in Send Data Editor</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀにｾｯﾄ(全て)(&amp;A)</source>
        <translation>Set in Send Data Editor (&amp;All)</translation>
    </message>
    <message>
        <source>ﾊﾟｹｯﾄﾃﾞｰﾀ編集(&amp;E)...</source>
        <translation>&amp;Edit Packet Data...</translation>
    </message>
    <message>
        <source>ﾛｸﾞを開く(&amp;O)...</source>
        <translation>&amp;Open Log...</translation>
    </message>
    <message>
        <source>ﾛｸﾞを名前を付けて保存(&amp;A)...</source>
        <translation>Save Log &amp;As...</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙ(&amp;F)</source>
        <translation>&amp;File</translation>
    </message>
    <message>
        <source>ｷｬﾌﾟﾁｬ(&amp;C)</source>
        <translation>&amp;Capture</translation>
    </message>
    <message>
        <source>編集(&amp;E)</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>表示(&amp;V)</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>ﾂｰﾙ ﾊﾞｰ</source>
        <translation>Toolbar</translation>
    </message>
    <message>
        <source>ﾛｸﾞを読み込んでいます...</source>
        <translation>Reading the log...</translation>
    </message>
</context>
<context>
    <name>PortDetailsPage</name>
    <message>
        <source>フレーミング</source>
        <translation>Framing</translation>
    </message>
    <message>
        <source>なし</source>
        <translation>None</translation>
    </message>
    <message>
        <source>無通信時間</source>
        <translation>Idle gap</translation>
    </message>
    <message>
        <source>長さフィールド</source>
        <translation>Length field</translation>
    </message>
    <message>
        <source>区切り方</source>
        <translation>Cut by</translation>
    </message>
    <message>
        <source>自動</source>
        <translation>Auto</translation>
    </message>
    <message>
        <source>シリアル: 3.5文字時間, TCP: 10ミリ秒</source>
        <translation>Serial: 3.5 character times, TCP: 10 ms</translation>
    </message>
    <message>
        <source>ミリ秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>長さフィールドの位置</source>
        <translation>Length field offset</translation>
    </message>
    <message>
        <source>1バイト</source>
        <translation>1 byte</translation>
    </message>
    <message>
        <source>2バイト</source>
        <translation>2 bytes</translation>
    </message>
    <message>
        <source>4バイト</source>
        <translation>4 bytes</translation>
    </message>
    <message>
        <source>長さフィールド長</source>
        <translation>Length field size</translation>
    </message>
    <message>
        <source>ビッグエンディアン</source>
        <translation>Big endian</translation>
    </message>
    <message>
        <source>リトルエンディアン</source>
        <translation>Little endian</translation>
    </message>
    <message>
        <source>バイト順</source>
        <translation>Byte order</translation>
    </message>
    <message>
        <source>長さにヘッダを含む</source>
        <translation>Length includes the header</translation>
    </message>
    <message>
        <source>長さの補正</source>
        <translation>Length adjustment</translation>
    </message>
    <message>
        <source>最大長</source>
        <translation>Maximum length</translation>
    </message>
    <message>
        <source>1バイト捨てて再同期</source>
        <translation>Drop a byte and resync</translation>
    </message>
    <message>
        <source>切断する</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>長さエラー時</source>
        <translation>On a length error</translation>
    </message>
    <message>
        <source>アドレス</source>
        <translation>Addresses</translation>
    </message>
    <message>
        <source>アドレスファミリ</source>
        <translation>Address family</translation>
    </message>
    <message>
        <source>デュアルスタック (IPv4も受け付ける)</source>
        <translation>Dual stack (accept IPv4 too)</translation>
    </message>
    <message>
        <source>IPv4欄を使う</source>
        <translation>Use the IPv4 field</translation>
    </message>
    <message>
        <source>接続先ホスト</source>
        <translation>Remote host</translation>
    </message>
    <message>
        <source>送信先ホスト</source>
        <translation>Destination host</translation>
    </message>
    <message>
        <source>バインドホスト</source>
        <translation>Bind host</translation>
    </message>
    <message>
        <source>マルチキャストI/F</source>
        <translation>Multicast interface</translation>
    </message>
    <message>
        <source>TLSを使う</source>
        <translation>Use TLS</translation>
    </message>
    <message>
        <source>サーバ名</source>
        <translation>Server name</translation>
    </message>
    <message>
        <source>CA証明書ファイル</source>
        <translation>CA certificate file</translation>
    </message>
    <message>
        <source>証明書ファイル</source>
        <translation>Certificate file</translation>
    </message>
    <message>
        <source>秘密鍵ファイル</source>
        <translation>Private key file</translation>
    </message>
    <message>
        <source>最小バージョン</source>
        <translation>Minimum version</translation>
    </message>
    <message>
        <source>クライアント証明書を要求する</source>
        <translation>Require a client certificate</translation>
    </message>
    <message>
        <source>鍵ログファイル</source>
        <translation>Key log file</translation>
    </message>
    <message>
        <source>モデム線</source>
        <translation>Modem lines</translation>
    </message>
    <message>
        <source>モデム信号線の変化と操作をログに記録する</source>
        <translation>Log modem line changes and switches</translation>
    </message>
</context>
<context>
    <name>PortStatusBar</name>
    <message>
        <source>ｶﾅ</source>
        <translation>KANA</translation>
    </message>
    <message>
        <source>ﾚﾃﾞｨ</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>処理待機中</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>接続ﾄﾗｲ中</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>接続中</source>
        <translation>Connected</translation>
    </message>
    <message>
        <source>接続受付中</source>
        <translation>Listening</translation>
    </message>
</context>
<context>
    <name>RandomInputDialog</name>
    <message>
        <source>ランダム入力</source>
        <translation>Random Input</translation>
    </message>
    <message>
        <source>開始アドレス(16進)</source>
        <translation>Start address (hex)</translation>
    </message>
    <message>
        <source>終了アドレス(16進)</source>
        <translation>End address (hex)</translation>
    </message>
    <message>
        <source>タイプ</source>
        <translation>Type</translation>
    </message>
    <message>
        <source>最小値(10進)</source>
        <translation>Minimum (decimal)</translation>
    </message>
    <message>
        <source>最大値(10進)</source>
        <translation>Maximum (decimal)</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>RandomSettingsDialog</name>
    <message>
        <source>ランダム設定</source>
        <translation>Random Settings</translation>
    </message>
    <message>
        <source>追加...</source>
        <translation>Add...</translation>
    </message>
    <message>
        <source>編集...</source>
        <translation>Edit...</translation>
    </message>
    <message>
        <source>削除...</source>
        <translation>Delete...</translation>
    </message>
    <message>
        <source>上へ</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>下へ</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>RuleDialog</name>
    <message>
        <source>応答ルール %1</source>
        <translation>Responder rule %1</translation>
    </message>
    <message>
        <source>受信メッセージ</source>
        <translation>Received message</translation>
    </message>
    <message>
        <source>16進バイト列</source>
        <translation>Hex bytes</translation>
    </message>
    <message>
        <source>テキスト</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>位置</source>
        <translation>Offset</translation>
    </message>
    <message>
        <source>値</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>マスク</source>
        <translation>Mask</translation>
    </message>
    <message>
        <source>一致方法</source>
        <translation>Match</translation>
    </message>
    <message>
        <source>指定方法</source>
        <translation>Given as</translation>
    </message>
    <message>
        <source>バイト列</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>正規表現</source>
        <translation>Regular expression</translation>
    </message>
    <message>
        <source>バイト</source>
        <translation>Byte</translation>
    </message>
    <message>
        <source>応答</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source>応答しない</source>
        <translation>No answer</translation>
    </message>
    <message>
        <source>ファイル</source>
        <translation>File</translation>
    </message>
    <message>
        <source> ミリ秒</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>応答後に切断</source>
        <translation>Close after the answer</translation>
    </message>
    <message>
        <source>ポートの開始毎に1回だけ応答</source>
        <translation>Answer once per port start</translation>
    </message>
    <message>
        <source>遅延</source>
        <translation>Delay</translation>
    </message>
    <message>
        <source>回数</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>間隔</source>
        <translation>Interval</translation>
    </message>
    <message>
        <source>応答方法</source>
        <translation>Answer with</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
</context>
<context>
    <name>RuleText</name>
    <message>
        <source>\x の後には 00 から 7F までの16進2桁を書きます（それ以外のバイトはバイト列で指定）</source>
        <translation>\x takes two hex digits from 00 to 7F (give other bytes as hex bytes)</translation>
    </message>
    <message>
        <source>末尾の \ の後に文字がありません（\ 自体は \\）</source>
        <translation>Nothing follows the \ at the end (a \ itself is \\)</translation>
    </message>
    <message>
        <source>\%1 は使えません（\r \n \t \\ \xHH）</source>
        <translation>\%1 is not an escape (\r \n \t \\ \xHH)</translation>
    </message>
    <message>
        <source>「%1」は16進数字ではありません</source>
        <translation>&quot;%1&quot; is not a hex digit</translation>
    </message>
    <message>
        <source>16進数字が奇数個です（1バイトは2桁）</source>
        <translation>An odd number of hex digits (a byte is two)</translation>
    </message>
    <message>
        <source>完全一致</source>
        <translation>exact</translation>
    </message>
    <message>
        <source>16進(??可)</source>
        <translation>hex (?? allowed)</translation>
    </message>
    <message>
        <source>前方一致</source>
        <translation>starts with</translation>
    </message>
    <message>
        <source>含む</source>
        <translation>contains</translation>
    </message>
    <message>
        <source>正規表現</source>
        <translation>regular expression</translation>
    </message>
    <message>
        <source>バイト値</source>
        <translation>byte value</translation>
    </message>
    <message>
        <source>ファイル %1</source>
        <translation>file %1</translation>
    </message>
    <message>
        <source>(応答なし)</source>
        <translation>(no answer)</translation>
    </message>
    <message>
        <source>%1ミリ秒後</source>
        <translation>after %1 ms</translation>
    </message>
    <message>
        <source>%1回 (間隔%2ミリ秒)</source>
        <translation>%1 times (%2 ms apart)</translation>
    </message>
    <message>
        <source>送信後切断</source>
        <translation>close after sending</translation>
    </message>
    <message>
        <source>1回限り</source>
        <translation>once</translation>
    </message>
</context>
<context>
    <name>RulesPage</name>
    <message>
        <source>応答ルール（上から順に試し、最初に一致したルールが応答）</source>
        <translation>Responder rules (tried from the top; the first that matches answers)</translation>
    </message>
    <message>
        <source>名前</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>一致方法</source>
        <translation>Match</translation>
    </message>
    <message>
        <source>一致対象</source>
        <translation>Matches</translation>
    </message>
    <message>
        <source>応答</source>
        <translation>Answer</translation>
    </message>
    <message>
        <source>追加...</source>
        <translation>Add...</translation>
    </message>
    <message>
        <source>編集...</source>
        <translation>Edit...</translation>
    </message>
    <message>
        <source>削除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>上へ</source>
        <translation>Up</translation>
    </message>
    <message>
        <source>下へ</source>
        <translation>Down</translation>
    </message>
    <message>
        <source>テスト（保存前のルールで、受信したものとして応答を作る）</source>
        <translation>Test (the rules as they stand, as if the message were received)</translation>
    </message>
    <message>
        <source>16進</source>
        <translation>Hex</translation>
    </message>
    <message>
        <source>テキスト(\r \n \t \\ \xHH)</source>
        <translation>Text (\r \n \t \\ \xHH)</translation>
    </message>
    <message>
        <source>テスト</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>1つのポートのルールは%1個までです</source>
        <translation>A port has at most %1 rules</translation>
    </message>
    <message>
        <source>
使えないルール: </source>
        <translation>
Rule not usable: </translation>
    </message>
    <message>
        <source>一致するルールはありません: 受信時動作の応答が働きます (%1バイト)</source>
        <translation>No rule matches: the receive-time reply applies (%1 bytes)</translation>
    </message>
    <message>
        <source> — 応答できません: </source>
        <translation> — cannot answer: </translation>
    </message>
    <message>
        <source> — 受け取るだけで応答しません</source>
        <translation> — takes the message and sends nothing</translation>
    </message>
    <message>
        <source>%1バイト</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source> × %1回</source>
        <translation> × %1</translation>
    </message>
    <message>
        <source>, %1ミリ秒後</source>
        <translation>, after %1 ms</translation>
    </message>
    <message>
        <source>, 送信後切断</source>
        <translation>, then close</translation>
    </message>
    <message>
        <source> — 応答 </source>
        <translation> — answer </translation>
    </message>
</context>
<context>
    <name>SaveDataDialog</name>
    <message>
        <source>保存ﾃﾞｰﾀ設定</source>
        <translation>Save Data Settings</translation>
    </message>
    <message>
        <source>表示中ﾃﾞｰﾀのみ対象</source>
        <translation>Shown data only</translation>
    </message>
    <message>
        <source>ﾃｷｽﾄ形式</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>CSV出力(ﾀﾞｲｼﾞｪｽﾄ)</source>
        <translation>CSV (digest)</translation>
    </message>
    <message>
        <source>pcap形式</source>
        <translation>pcap</translation>
    </message>
    <message>
        <source>件数</source>
        <translation>Records</translation>
    </message>
    <message>
        <source>～</source>
        <translation>-</translation>
    </message>
</context>
<context>
    <name>ScenarioWindow</name>
    <message>
        <source> 秒</source>
        <translation> s</translation>
    </message>
    <message>
        <source>ﾃｽﾄｼﾅﾘｵ</source>
        <translation>Test Scenario</translation>
    </message>
    <message>
        <source>ｼﾅﾘｵが開かれていません。</source>
        <translation>No scenario is open.</translation>
    </message>
    <message>
        <source>ｹｰｽ / ｽﾃｯﾌﾟ</source>
        <translation>Case / Step</translation>
    </message>
    <message>
        <source>行</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>状態</source>
        <translation>State</translation>
    </message>
    <message>
        <source>時刻</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>内容</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>開く(&amp;O)...</source>
        <translation>&amp;Open...</translation>
    </message>
    <message>
        <source>実行(&amp;R)</source>
        <translation>&amp;Run</translation>
    </message>
    <message>
        <source>停止(&amp;S)</source>
        <translation>&amp;Stop</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>待機</source>
        <translation>Waiting</translation>
    </message>
    <message>
        <source>実行中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>合格</source>
        <translation>Passed</translation>
    </message>
    <message>
        <source>不合格</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>ｽｷｯﾌﾟ</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>ﾃｽﾄｼﾅﾘｵを開く</source>
        <translation>Open Test Scenario</translation>
    </message>
    <message>
        <source>ﾃｽﾄｼﾅﾘｵを読み込めません。

</source>
        <translation>The test scenario cannot be read.

</translation>
    </message>
    <message>
        <source> - ﾃｽﾄｼﾅﾘｵ</source>
        <translation> - Test Scenario</translation>
    </message>
    <message>
        <source>所要 </source>
        <translation>Took </translation>
    </message>
    <message>
        <source>ｼﾅﾘｵを開いてください。</source>
        <translation>Please open a scenario.</translation>
    </message>
    <message>
        <source>ｽﾃｯﾌﾟ: 合格 %1  不合格 %2  ｽｷｯﾌﾟ %3  未実行 %4    ｹｰｽ: 合格 %5 / 不合格 %6 / 全 %7</source>
        <translation>Steps: passed %1  failed %2  skipped %3  not run %4    Cases: passed %5 / failed %6 / all %7</translation>
    </message>
    <message>
        <source>  (停止)</source>
        <translation>  (stopped)</translation>
    </message>
    <message>
        <source>    実行中...</source>
        <translation>    running...</translation>
    </message>
</context>
<context>
    <name>ScriptWindow</name>
    <message>
        <source>ﾃﾞｰﾀｸﾘｱ</source>
        <translation>Clear Data</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀをｸﾘｱします。</source>
        <translation>Clears the data.</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを選択して開く</source>
        <translation>Open a File</translation>
    </message>
    <message>
        <source>ﾌｧｲﾙを選択して読み込みます。</source>
        <translation>Chooses a file and reads it.</translation>
    </message>
    <message>
        <source>上書き保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>現在のﾃﾞｰﾀをﾌｧｲﾙに保存します。</source>
        <translation>Saves the data to its file.</translation>
    </message>
    <message>
        <source>名前を付けて保存</source>
        <translation>Save As</translation>
    </message>
    <message>
        <source>現在のﾃﾞｰﾀをﾌｧｲﾙ名を選択して保存します。</source>
        <translation>Saves the data under a chosen file name.</translation>
    </message>
</context>
<context>
    <name>SendDataExplorer</name>
    <message>
        <source>送信ﾃﾞｰﾀｴｸｽﾌﾟﾛｰﾗ</source>
        <translation>Send Data Explorer</translation>
    </message>
    <message>
        <source>最新の情報に更新</source>
        <translation>Refresh</translation>
    </message>
    <message>
        <source>内容を最新の情報に更新します。</source>
        <translation>Refreshes the contents.</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る</source>
        <translation>Send to Send Data Editor</translation>
    </message>
    <message>
        <source>ﾃﾞｰﾀを送信ﾃﾞｰﾀｴﾃﾞｨﾀにｾｯﾄします。</source>
        <translation>Sets the data in the send data editor.</translation>
    </message>
    <message>
        <source>送信ﾃﾞｰﾀｴﾃﾞｨﾀに送る(&amp;S)</source>
        <translation>&amp;Send to Send Data Editor</translation>
    </message>
    <message>
        <source>最新に更新(&amp;R)	F5</source>
        <translation>&amp;Refresh	F5</translation>
    </message>
</context>
<context>
    <name>SetDocument</name>
    <message>
        <source>現在の設定は変更されています。
変更を保存しますか？</source>
        <translation>The settings have changed.
Save the changes?</translation>
    </message>
    <message>
        <source>この通信セットは、ポートの開始時に次のコードを実行します。

</source>
        <translation>This communication set runs the following code when its ports start:

</translation>
    </message>
    <message>
        <source>
フォルダー: </source>
        <translation>
Folder: </translation>
    </message>
    <message>
        <source>

このフォルダーの通信セットを信頼して、コードの実行を許可しますか？
許可しない場合、コードを持つポートは開始しません。</source>
        <translation>

Trust the communication sets of this folder and let their code run?
If not, the ports that carry code do not start.</translation>
    </message>
</context>
<context>
    <name>SetInfoPage</name>
    <message>
        <source>基本情報</source>
        <translation>General</translation>
    </message>
    <message>
        <source>通信セット名称</source>
        <translation>Set name</translation>
    </message>
    <message>
        <source>説明文</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>読み込み時に自動で処理を開始する。</source>
        <translation>Start automatically when loaded.</translation>
    </message>
    <message>
        <source>このセットを信頼し、スクリプトに Lua の全ライブラリを許可する（このPCの設定）</source>
        <translation>Trust this set: its scripts get all of Lua&apos;s libraries (a setting of this PC)</translation>
    </message>
    <message>
        <source>オフのとき、スクリプトはファイル入出力・コマンド実行・ネイティブモジュールを使えません。
この設定は通信セットのファイルではなく、このPCのユーザー設定に保存されます。</source>
        <translation>When off, scripts cannot use file input and output, run commands or load native modules.
This setting is kept in this PC&apos;s user settings, not in the communication set&apos;s file.</translation>
    </message>
</context>
<context>
    <name>SettingsButtons</name>
    <message>
        <source>適用</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SocketErrorDialog</name>
    <message>
        <source>ソケットエラー一覧</source>
        <translation>Socket Errors</translation>
    </message>
    <message>
        <source>コード、定義名、説明の語</source>
        <translation>Code, name or a word of the description</translation>
    </message>
    <message>
        <source>検索</source>
        <translation>Search</translation>
    </message>
</context>
<context>
    <name>SocketOptionDialog</name>
    <message>
        <source>ソケットオプション</source>
        <translation>Socket Options</translation>
    </message>
    <message>
        <source>ﾘｾｯﾄ</source>
        <translation>Reset</translation>
    </message>
    <message>
        <source>ｷｬﾝｾﾙ</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>SystemSettingsPage</name>
    <message>
        <source>大きいサイズ</source>
        <translation>Large</translation>
    </message>
    <message>
        <source>小さいサイズ</source>
        <translation>Small</translation>
    </message>
    <message>
        <source>表示しない</source>
        <translation>Hide</translation>
    </message>
    <message>
        <source>表示する(ﾀｽｸﾊﾞｰ表示)</source>
        <translation>Show (with the taskbar button)</translation>
    </message>
    <message>
        <source>表示する(ｱｲｺﾝ時ﾀｽｸﾊﾞｰ非表示)</source>
        <translation>Show (no taskbar button when minimised)</translation>
    </message>
    <message>
        <source>システムに従う</source>
        <translation>Follow the system</translation>
    </message>
    <message>
        <source>ﾂｰﾙﾊﾞｰのｻｲｽﾞ</source>
        <translation>Toolbar size</translation>
    </message>
    <message>
        <source>※次回起動時から有効</source>
        <translation>* Takes effect at the next start</translation>
    </message>
    <message>
        <source>ﾀｽｸﾄﾚｲ</source>
        <translation>Tray icon</translation>
    </message>
    <message>
        <source>ﾒﾆｭｰ効果</source>
        <translation>Menu effect</translation>
    </message>
    <message>
        <source>言語 (Language)</source>
        <translation>Language</translation>
    </message>
</context>
<context>
    <name>TcpClientPage</name>
    <message>
        <source>ミリ秒</source>
        <translation>ms</translation>
    </message>
    <message>
        <source>TCP:クライアント</source>
        <translation>TCP:Client</translation>
    </message>
    <message>
        <source>IPアドレス</source>
        <translation>IP address</translation>
    </message>
    <message>
        <source>remoteポート番号</source>
        <translation>Remote port</translation>
    </message>
    <message>
        <source>localポート番号</source>
        <translation>Local port</translation>
    </message>
    <message>
        <source>コネクションタイムアウトを行う。</source>
        <translation>Time out the connection.</translation>
    </message>
    <message>
        <source>再接続トライを行う。</source>
        <translation>Retry connecting.</translation>
    </message>
</context>
<context>
    <name>TcpServerPage</name>
    <message>
        <source>TCP:サーバ</source>
        <translation>TCP:Server</translation>
    </message>
    <message>
        <source>localポート番号</source>
        <translation>Local port</translation>
    </message>
    <message>
        <source>接続キューサイズ</source>
        <translation>Connection queue size</translation>
    </message>
</context>
<context>
    <name>TextInputDialog</name>
    <message>
        <source>ﾃｷｽﾄ入力</source>
        <translation>Text Input</translation>
    </message>
    <message>
        <source>ｴﾃﾞｨﾀに反映</source>
        <translation>Apply to the Editor</translation>
    </message>
    <message>
        <source>SHIFTJISで反映</source>
        <translation>Apply as SHIFTJIS</translation>
    </message>
    <message>
        <source>JISで反映</source>
        <translation>Apply as JIS</translation>
    </message>
    <message>
        <source>EUCで反映</source>
        <translation>Apply as EUC</translation>
    </message>
    <message>
        <source>UTF8で反映</source>
        <translation>Apply as UTF8</translation>
    </message>
    <message>
        <source>閉じる</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>操作</source>
        <translation>Actions</translation>
    </message>
</context>
<context>
    <name>UdpPage</name>
    <message>
        <source>バインドしない</source>
        <translation>Do not bind</translation>
    </message>
    <message>
        <source>IPアドレス指定</source>
        <translation>Bind to an IP address</translation>
    </message>
    <message>
        <source>受信バッファサイズを指定する。</source>
        <translation>Set the receive buffer size.</translation>
    </message>
    <message>
        <source>リトライ周期（通信終了後、自動で処理を繰り返します。）</source>
        <translation>Retry interval (repeats automatically after the communication ends)</translation>
    </message>
    <message>
        <source>受信エラーのWSAEINVALとWSAECONNRESETはエラーとして扱わない。</source>
        <translation>Do not treat WSAEINVAL and WSAECONNRESET on receive as errors.</translation>
    </message>
    <message>
        <source>送信先</source>
        <translation>Destination</translation>
    </message>
    <message>
        <source>ポート</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>バインド</source>
        <translation>Bind</translation>
    </message>
    <message>
        <source>ミリ秒</source>
        <translation>ms</translation>
    </message>
</context>
<context>
    <name>VersionDialog</name>
    <message>
        <source>ヘルプ...</source>
        <translation>Help...</translation>
    </message>
</context>
</TS>
