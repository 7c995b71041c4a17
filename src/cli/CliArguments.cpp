#include "cli/CliArguments.h"

#include <array>
#include <charconv>
#include <string_view>

#include "link/PortNames.h"
#include "messages/Messages.h"

namespace vorel {

namespace {

// Bit per command, for the commands an option belongs to.
constexpr unsigned Bit(CliCommand command) { return 1u << static_cast<unsigned>(command); }
constexpr unsigned kAnyCommand = ~0u;
constexpr unsigned kRead = Bit(CliCommand::Read);
constexpr unsigned kErase = Bit(CliCommand::Erase);
constexpr unsigned kWrite = Bit(CliCommand::Write);
constexpr unsigned kVerify = Bit(CliCommand::Verify);
constexpr unsigned kPorts = Bit(CliCommand::Ports);
constexpr unsigned kBlankCheck = Bit(CliCommand::BlankCheck);
constexpr unsigned kConfig = Bit(CliCommand::Config);
constexpr unsigned kChipCommands = kRead | kErase | kWrite | kVerify | kBlankCheck;

enum class Value { None, Required, OnlyAttached };  // OnlyAttached: --sim or --sim=FILE

struct OptionRow {
  std::string_view name;
  Value value;
  unsigned commands;
};

// name, value, commands it belongs to
constexpr std::array kOptions{
    OptionRow{"--help", Value::None, kAnyCommand},
    OptionRow{"-h", Value::None, kAnyCommand},
    OptionRow{"--port", Value::Required, kAnyCommand},
    OptionRow{"--ports", Value::Required, kAnyCommand},
    OptionRow{"--sim", Value::OnlyAttached, kAnyCommand},
    OptionRow{"--device", Value::Required, kAnyCommand},
    OptionRow{"--log", Value::Required, kAnyCommand},
    OptionRow{"--quiet", Value::None, kAnyCommand},
    OptionRow{"-o", Value::Required, kRead},
    OptionRow{"--data-out", Value::Required, kRead},
    OptionRow{"--log-results", Value::Required, kChipCommands},
    OptionRow{"--areas", Value::Required, kRead | kWrite | kVerify | kBlankCheck},
    OptionRow{"--data", Value::Required, kWrite | kVerify},
    OptionRow{"--ignore-hex-errors", Value::None, kWrite | kVerify},
    OptionRow{"--no-keep-calibration", Value::None, kWrite | kErase},
    OptionRow{"--erase", Value::None, kWrite},
    OptionRow{"--verify", Value::None, kWrite},
    OptionRow{"--force", Value::None, kWrite | kPorts},
    OptionRow{"--all", Value::None, kPorts},
    OptionRow{"--skip-calibration-compare", Value::None, kWrite | kVerify},
    OptionRow{"--serial", Value::Required, kWrite},
    OptionRow{"--serial-at", Value::Required, kWrite},
    OptionRow{"--serial-format", Value::Required, kWrite},
    OptionRow{"--serial-width", Value::Required, kWrite},
    OptionRow{"--serial-file", Value::Required, kWrite},
    OptionRow{"--no-skip-blank", Value::None, kWrite},
    OptionRow{"--config", Value::Required, kWrite},
    OptionRow{"--list", Value::None, kConfig},
    OptionRow{"--show-config", Value::None, kRead | kVerify},
};

struct CommandRow {
  std::string_view name;
  CliCommand command;
};

constexpr std::array kCommands{
    CommandRow{"devices", CliCommand::Devices}, CommandRow{"version", CliCommand::Version},
    CommandRow{"read", CliCommand::Read},       CommandRow{"erase", CliCommand::Erase},
    CommandRow{"write", CliCommand::Write},     CommandRow{"verify", CliCommand::Verify},
    CommandRow{"ports", CliCommand::Ports},
    CommandRow{"blank-check", CliCommand::BlankCheck},
    CommandRow{"identify", CliCommand::Identify},
    CommandRow{"config", CliCommand::Config},
};

const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptions)
    if (row.name == name) return &row;
  return nullptr;
}

bool ParseAreas(std::string_view text, AreaSet& areas, std::string& error) {
  areas = {};
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = text.find(',', start);
    const std::string_view name = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
    if (name == "program") {
      areas.program = true;
    } else if (name == "config") {
      areas.config = true;
    } else if (name == "data") {
      areas.data = true;
    } else {
      error = TrFormat("--areas には program、config、data をコンマで区切って指定します ('%s' は使えません)",
                       std::string(text).c_str());
      return false;
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return true;
}

// A number in decimal or 0x-hex, at most `maximum`.
bool ParseNumber(std::string_view name, const std::string& text, std::uint64_t maximum, std::uint64_t& value,
                 std::string& error) {
  const bool hex = text.starts_with("0x") || text.starts_with("0X");
  const char* first = text.data() + (hex ? 2 : 0);
  const char* last = text.data() + text.size();
  const auto [end, status] = std::from_chars(first, last, value, hex ? 16 : 10);
  if (first == last || end != last || status != std::errc() || value > maximum) {
    error = TrFormat("%s には 0 から %llu までの数を指定します ('%s' は使えません)", std::string(name).c_str(),
                     static_cast<unsigned long long>(maximum), text.c_str());
    return false;
  }
  return true;
}

// --ports COM3,COM4,COM5: the ports in the order given.
bool ParsePortList(const std::string& text, std::vector<std::string>& ports, std::string& error) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    const std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (name.empty()) {
      error = TrFormat("--ports にはポート名をコンマで区切って指定します ('%s' は使えません)", text.c_str());
      return false;
    }
    ports.push_back(name);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

bool StoreSerial(SerialArguments& serial, std::string_view name, const std::string& value, std::string& error) {
  std::uint64_t number = 0;
  if (name == "--serial") {
    serial.on = true;
    return ParseNumber(name, value, UINT64_MAX - 1, serial.start, error);
  }
  serial.detailsGiven = true;
  if (name == "--serial-at") {
    serial.addressGiven = true;
    if (!ParseNumber(name, value, UINT32_MAX, number, error)) return false;
    serial.address = static_cast<std::uint32_t>(number);
    return true;
  }
  if (name == "--serial-width") {
    if (!ParseNumber(name, value, 8, number, error) || number == 0) {
      error = TrFormat("--serial-width には 1 から 8 (バイト) を指定します ('%s' は使えません)", value.c_str());
      return false;
    }
    serial.width = static_cast<int>(number);
    return true;
  }
  if (name == "--serial-file") {
    serial.file = value;
    return true;
  }
  if (value == "retlw") {
    serial.format = SerialFormat::Retlw;
  } else if (value == "word") {
    serial.format = SerialFormat::Word;
  } else if (value == "bytes") {
    serial.format = SerialFormat::Bytes;
  } else {
    error = TrFormat("--serial-format には retlw、word、bytes のどれかを指定します ('%s' は使えません)", value.c_str());
    return false;
  }
  return true;
}

bool Store(CliArguments& parsed, std::string_view name, const std::string& value, std::string& error) {
  if (name.starts_with("--serial")) return StoreSerial(parsed.serial, name, value, error);
  if (name == "--ports") return ParsePortList(value, parsed.ports, error);
  if (name == "--areas") {
    parsed.areasGiven = true;
    return ParseAreas(value, parsed.areas, error);
  }
  if (name == "--sim") {
    parsed.sim = true;
    parsed.simState = value;
  }
  if (name == "--help" || name == "-h") parsed.help = true;
  if (name == "--port") parsed.ports.push_back(value);
  if (name == "--device") parsed.device = value;
  if (name == "--log") parsed.logFile = value;
  if (name == "--log-results") parsed.resultsLog = value;
  if (name == "--quiet") parsed.quiet = true;
  if (name == "-o") parsed.programOut = value;
  if (name == "--data-out") parsed.dataOut = value;
  if (name == "--data") parsed.dataFile = value;
  if (name == "--ignore-hex-errors") parsed.ignoreHexErrors = true;
  if (name == "--no-keep-calibration") parsed.keepCalibration = false;
  if (name == "--erase") parsed.erase = true;
  if (name == "--verify") parsed.verify = true;
  if (name == "--force") parsed.force = true;
  if (name == "--all") parsed.allPorts = true;
  if (name == "--skip-calibration-compare") parsed.skipCalibrationCompare = true;
  if (name == "--no-skip-blank") parsed.skipBlank = false;
  if (name == "--config") parsed.configAssignments.push_back(value);
  if (name == "--list") parsed.listSettings = true;
  if (name == "--show-config") parsed.showConfig = true;
  return true;
}

// The areas a command touches when --areas is not given, and whether the files fit them.
bool CheckAreasAndFiles(CliArguments& parsed, std::string& error) {
  const bool read = parsed.command == CliCommand::Read;
  const std::string& dataFile = read ? parsed.dataOut : parsed.dataFile;
  const char* dataOption = read ? "--data-out" : "--data";
  if (!parsed.areasGiven) {
    parsed.areas = {true, true, !dataFile.empty()};
  } else if (parsed.areas.data && dataFile.empty()) {
    error = TrFormat("--areas data には %s FILE が必要です", dataOption);
    return false;
  } else if (!parsed.areas.data && !dataFile.empty()) {
    error = TrFormat("%s でファイルを指定していますが、--areas に data がありません", dataOption);
    return false;
  }
  if (read) {
    if (!parsed.programOut.empty() && !parsed.areas.ProgramFile()) {
      error = Tr("-o でプログラムファイルを指定していますが、--areas に program も config もありません");
      return false;
    }
    return true;
  }
  if (parsed.areas.ProgramFile() && parsed.programFile.empty()) {
    error = TrFormat("%s には PROGRAM.hex が必要です", CommandName(parsed.command));
    return false;
  }
  if (!parsed.areas.ProgramFile() && !parsed.programFile.empty()) {
    error = Tr("PROGRAM.hex を指定していますが、--areas に program も config もありません");
    return false;
  }
  return true;
}

// ports, or ports link COMn PATH.
bool CheckPortsOperands(const std::vector<std::string>& positional, CliArguments& parsed, std::string& error) {
  if (positional.size() == 1) return true;
  if (positional[1] != "link") {
    error = TrFormat("ports のコマンド '%s' はありません (ports か ports link COMn PATH)", positional[1].c_str());
    return false;
  }
  if (positional.size() != 4) {
    error = Tr("ports link には COMn と PATH が必要です");
    return false;
  }
  parsed.linkPort = ComPortNumber(positional[2]);
  if (parsed.linkPort < 1 || parsed.linkPort > 99) {
    error = TrFormat("ports link: '%s' は COM1 ... COM99 ではありません", positional[2].c_str());
    return false;
  }
  parsed.linkTarget = positional[3];
  return true;
}

// Every port once; --sim names no port unless it stands for several simulated programmers.
bool CheckPorts(const CliArguments& parsed, std::string& error) {
  if (parsed.sim && parsed.ports.size() == 1) {
    error =
        Tr("--port と --sim は同時に使えません (ポートが2つ以上なら、--sim "
           "はポートごとにプログラマーを1台シミュレートします)");
    return false;
  }
  for (std::size_t i = 0; i < parsed.ports.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      const int n = ComPortNumber(parsed.ports[i]);
      if (parsed.ports[i] == parsed.ports[j] || (n != 0 && n == ComPortNumber(parsed.ports[j]))) {
        error = TrFormat("ポート %s が2回指定されています", parsed.ports[i].c_str());
        return false;
      }
    }
  }
  if (parsed.ports.size() > 1 && parsed.command == CliCommand::Read &&
      (parsed.programOut.empty() || parsed.programOut == "-") && (!parsed.areasGiven || parsed.areas.ProgramFile())) {
    error = Tr("複数のポートでの read には -o FILE が必要です (ポートごとに自分のコピーを書きます)");
    return false;
  }
  return true;
}

bool CheckSerial(const CliArguments& parsed, std::string& error) {
  const SerialArguments& serial = parsed.serial;
  if (!serial.on) {
    if (serial.detailsGiven) error = Tr("--serial-... のオプションには --serial START が必要です");
    return !serial.detailsGiven;
  }
  if (!serial.addressGiven) {
    error = Tr("--serial には --serial-at ADDRESS が必要です");
    return false;
  }
  if (!serial.file.empty() && serial.file == parsed.resultsLog) {
    error = Tr("--serial-file と --log-results が同じファイルを指定しています");
    return false;
  }
  if (serial.width < 8 && serial.start >> (8 * serial.width) != 0) {
    error = TrNFormat("シリアル番号 %llu は %d バイトに収まりません (--serial-width)",
                      "シリアル番号 %llu は %d バイトに収まりません (--serial-width)",
                      static_cast<unsigned long>(serial.width), static_cast<unsigned long long>(serial.start),
                      serial.width);
    return false;
  }
  return true;
}

}  // namespace

const char* CommandName(CliCommand command) {
  for (const CommandRow& row : kCommands)
    if (row.command == command) return row.name.data();
  return "";
}

bool ParseCliArguments(const std::vector<std::string>& args, CliArguments& parsed, std::string& error) {
  parsed = {};
  std::vector<std::string> positional;
  std::vector<const OptionRow*> seen;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::size_t equals = arg.find('=');
    const bool attached = arg.starts_with("--") && equals != std::string::npos;
    const std::string name = attached ? arg.substr(0, equals) : arg;
    const OptionRow* row = FindOption(name);
    if (!row) {
      error = TrFormat("オプション %s はありません", name.c_str());
      return false;
    }
    std::string value;
    if (attached) {
      if (row->value == Value::None) {
        error = TrFormat("%s は値を取りません", name.c_str());
        return false;
      }
      value = arg.substr(equals + 1);
      if (value.empty()) {
        error = TrFormat("%s= には値が必要です", name.c_str());
        return false;
      }
    } else if (row->value == Value::Required) {
      if (i + 1 >= args.size()) {
        error = TrFormat("%s には値が必要です", name.c_str());
        return false;
      }
      value = args[++i];
    }
    if (!Store(parsed, name, value, error)) return false;
    seen.push_back(row);
  }
  if (parsed.help) return true;

  if (positional.empty()) {
    error = Tr("コマンドがありません");
    return false;
  }
  for (const CommandRow& row : kCommands)
    if (row.name == positional[0]) parsed.command = row.command;
  if (parsed.command == CliCommand::None) {
    // "--sim chip.json" reads as the option alone and a command named chip.json.
    error = parsed.sim && parsed.simState.empty()
                ? TrFormat("コマンド '%s' はありません (状態ファイルは --sim=STATE.json で指定します)",
                           positional[0].c_str())
                : TrFormat("コマンド '%s' はありません", positional[0].c_str());
    return false;
  }
  for (const OptionRow* row : seen) {
    if (!(row->commands & Bit(parsed.command))) {
      error =
          TrFormat("%s は %s のオプションではありません", std::string(row->name).c_str(), CommandName(parsed.command));
      return false;
    }
  }

  if (parsed.command == CliCommand::Ports) return CheckPortsOperands(positional, parsed, error);
  const bool takesProgramFile = parsed.command == CliCommand::Write || parsed.command == CliCommand::Verify;
  const bool takesFile = takesProgramFile || parsed.command == CliCommand::Config;
  const std::size_t allowed = takesFile ? 2 : 1;
  if (positional.size() > allowed) {
    error = TrFormat("余分な引数 '%s' があります", positional[allowed].c_str());
    return false;
  }
  if (takesFile && positional.size() == 2) parsed.programFile = positional[1];
  if (parsed.command == CliCommand::Config) {
    if (parsed.listSettings && !parsed.programFile.empty()) {
      error = "config --list takes no FILE.hex";
      return false;
    }
    parsed.areas = {.config = true};
  }

  const bool needsDevice = parsed.command != CliCommand::Devices && parsed.command != CliCommand::Version &&
                           parsed.command != CliCommand::Identify;
  if (parsed.command == CliCommand::Identify && !parsed.device.empty() && !parsed.sim) {
    error = Tr(
        "identify はデバイスを自分で見つけます。--device は --sim でシミュレートするチップを指定するときだけ使います");
    return false;
  }
  if (needsDevice && parsed.device.empty()) {
    error = TrFormat("%s には --device NAME が必要です", CommandName(parsed.command));
    return false;
  }
  if (!parsed.simState.empty() && parsed.device.empty()) {
    error = Tr("--sim=STATE.json には --device NAME が必要です");
    return false;
  }
  if (!CheckPorts(parsed, error) || !CheckSerial(parsed, error)) return false;
  if (parsed.command == CliCommand::BlankCheck && !parsed.areasGiven) parsed.areas = {true, true, true};
  if (parsed.command == CliCommand::Read || takesProgramFile) {
    if (!CheckAreasAndFiles(parsed, error)) return false;
  }
  if (!parsed.configAssignments.empty() && !parsed.areas.config) {
    error = "--config sets configuration words but --areas leaves out config";
    return false;
  }
  return true;
}

std::string CliUsage() {
  return Tr(R"(使用法: vorel-cli [--port COMn|PATH]... [--sim[=STATE.json]] --device NAME COMMAND [ARGS]
        vorel-cli [--port COMn|PATH | --sim[=STATE.json] [--device NAME]] identify

Vorel のウィンドウと同じように Zentrix プログラマーを操作します。スクリプトや生産ライン用です。

コマンド:
  devices                      デバイスの一覧を表示します (ポートも --device も不要)
  version                      プログラマーのファームウェアのバージョンを表示します
                               (--device は不要)
  read [-o PROGRAM.hex] [--data-out DATA.hex] [--areas AREAS]
                               チップを HEX ファイルに読み出します。-o がない (または
                               -o - の) ときは、プログラムファイル (プログラムメモリーと
                               コンフィグレーションメモリー) を標準出力に書きます
  erase [--no-keep-calibration]
                               チップをイレースします
  write PROGRAM.hex [--data DATA.hex] [--areas AREAS] [--erase] [--verify]
        [--no-keep-calibration] [--force] [--skip-calibration-compare]
        [--no-skip-blank] [--ignore-hex-errors]
                               プログラムメモリー、データメモリー、コンフィグレーション
                               メモリーの順に書き込みます
  verify PROGRAM.hex [--data DATA.hex] [--areas AREAS] [--skip-calibration-compare]
        [--ignore-hex-errors]  チップをファイルとコンペアします
  ports [--all]                COM1 ... COM99 がどこを指すかと、あるシリアルデバイスを
                               表示します (ポートも --device も不要)。--all を付けると
                               リンクのない COMn と UART のない ttyS も表示します
  ports link COMn PATH [--force]
                               ポートフォルダーに COMn を PATH へのリンクとして作ります。
                               有効なリンクを置き換えるのは --force のときだけです
  config [FILE.hex]            コンフィグレーションの設定を名前で1行ずつ表示します:
                               2007H  FOSC = HS  HS oscillator。FILE.hex から、なければ
                               チップから読み出します (何も書き込みません)。どの値にも
                               ならないビットは FOSC = 0x2? のように表示します
  config --list                --device のすべての設定とその値を表示します (ポートは不要)
  blank-check [--areas AREAS]  領域 (既定: チップにあるすべて) がイレース後の値だけか
                               調べます。キャリブレーションワードとデバイス ID は、
                               コンペアと同じく対象外です
  identify                     ソケットのチップをデバイス ID から割り出し、
                               PIC16F877A (リビジョン 3) のように表示します。--device は
                               不要です (--sim では --device がシミュレートするチップを
                               指定します)。読み出しだけを行います。12 ビットのチップと
                               PIC16F84 にはデバイス ID がありません: 終了コード 1

生産 (README を参照):
  --port は何度でも指定でき、--ports COM3,COM4,COM5 とも書けます: コマンドはすべての
  ポートで同時に動き、終わったポートから1行ずつ、最後に表を表示します。--sim では
  ポート名ごとにプログラマーを1台シミュレートします。--sim=、--log、-o、--data-out の
  ファイルはポートごとに別のコピーになり、拡張子の前にポート名が入ります:
  --sim=chip.json --ports COM3,COM4 ならチップは chip.COM3.json と chip.COM4.json です。
  write --serial START --serial-at ADDRESS [--serial-format retlw|word|bytes]
        [--serial-width N] [--serial-file FILE]
                               チップごとに次のシリアル番号を書き込みます: ADDRESS に
                               RETLW のテーブル (既定)、プログラムワードそのまま、または
                               データ EEPROM のバイトとして、N バイト (既定 4)、上位から。
                               FILE は次の番号を持ち (START で作られます)、すべての
                               ポートとプロセスがロックして共有します。失敗したチップの
                               番号は次のチップに回します
  --log-results FILE           チップごとに CSV を1行 FILE に追記します

オプション:
  --port COMn|PATH             プログラマーのポート (既定 COM5。COMn はポートフォルダー
                               $VOREL_PORTS_DIR、なければ ~/.config/Vorel/ports の
                               リンク COMn、それもなければ /dev/ttyS{n-1})
  --sim[=STATE.json]           内蔵のシミュレートしたプログラマーを、--device の種類の
                               新しいチップで使います。STATE.json があればチップを
                               そこから読み込み、終了後に保存し直します
  --device NAME                チップの種類。大文字小文字は問いません
                               ('vorel-cli devices')
  --areas AREAS                program,config,data の組み合わせ。既定は program と
                               config で、データファイルを指定したときは data も。
                               チップにない領域は飛ばします
  --no-keep-calibration        イレースと書き込みでチップのキャリブレーションワードを
                               保持しません
  --skip-calibration-compare   コンペアで発振器のキャリブレーションワードを除きます
                               (キャリブレーションを保持している間、write --verify は
                               いつも除きます)
  --erase                      書き込む前にチップをイレースします (フラッシュを 1 に
                               戻せるのはイレースだけです。write は自分ではイレース
                               しません)
  --verify                     書き込んだ領域をコンペアします: プログラムメモリーと
                               データメモリーはコンフィグレーションを書く前に (それが
                               保護するかもしれないので)、そのあとコンフィグレーション
  --force                      チップのデバイス ID が --device のものと違っても書き込み
                               ます。ports link: 有効なリンクを置き換え、ない PATH にも
                               リンクします
  --no-skip-blank              空白かどうかにかかわらず、すべてのワード、行、ブロックを
                               送ります。既定では、チップが何も変わらないところで空白の
                               ものを飛ばします (空白のデータバイトは --erase の直後だけ)
  --ignore-hex-errors          HEX の不正な行を飛ばして続けます (止まりません)
  --config NAME=VALUE[,NAME=VALUE...]
                               write: 書き込む前に、ファイルのコンフィグレーションワードの
                               設定を名前で変えます (何度でも指定でき、大文字小文字は問い
                               ません。'config --list' で一覧)。コードやデータの保護、
                               低電圧書き込みを有効にする設定はその旨を表示します
  --show-config                read、verify: コンフィグレーションの設定を名前でも表示します
                               (read: チップの設定。HEX ファイルを標準出力に出すときは
                               標準エラー出力へ。verify: ファイルの設定)
  --log FILE                   シリアルの通信を16進で FILE に書きます
  --quiet                      進行バーを表示しません (表示は標準エラー出力が端末の
                               ときだけです)
  --help                       この説明

言語: 日本語はロケール ja*、C、POSIX のとき、それ以外は英語です。
  VOREL_LANG=ja または VOREL_LANG=en で選べます。

終了コード:
  0  成功 (verify ではチップが一致したこと)
  1  操作の失敗 (読み出し、イレース、書き込み、デバイス ID の確認、コンペアができない。
     ports link の拒否)。identify: デバイスの一覧にあるチップが応答しなかった (読んだ
     ID を表示します)。または予期しないエラー (メッセージは
     "vorel-cli: 予期しないエラー:" のあとにあります)
  2  使い方: コマンドラインの誤り、知らないデバイス、知らない --config の設定や値
  3  コンペアの不一致 (verify、write --verify)、または blank-check がイレース後の値で
     ない値を見つけた。領域、アドレス、値を表示します
  4  ファイルを読めない、または書けない (HEX ファイル、状態ファイル、ログファイル、
     ポートのリンク)、またはプログラムやデータのファイルにデータレコードがない
  5  プログラマーが応答しない (ポートを開けない、または何も応答しない)
  130  SIGINT、SIGTERM、SIGHUP による中断: 実行中のコマンドを終え、ターゲットの電源を
       切り、ポートを閉じ、ログを書いて終わります。2度目のシグナルではすぐ終わります
  ポートが複数のときは、すべてのポートが成功したときだけ 0、それ以外は 2、5、1、4、3 の
  順で最も重いコードです。
)");
}

}  // namespace vorel
