#include "core/script/TemplateSystem.h"

namespace kestrelon::core {

namespace {

constexpr std::string_view kTemplateLines[] = {
    "// Имя новой ТС",
    "//",
    "// Шаблон торговой системы. Места, которые нужно заполнить, отмечены {...}.",
    "// Скрипт выполняется один раз на каждой свече истории: перед запуском программа",
    "// записывает в переменные скрипта номер свечи (Num), состояние счета и позиции,",
    "// а после запуска читает Terminate, Layers, CandleColor и SetLot.",
    "",
    "const",
    "  Up = 1;          // восходящий тренд",
    "  Down = -1;       // нисходящий тренд",
    "  Flat = 0;        // тренд не определен",
    "  Open_Rate = 2;   // графический слой отметок сигнальных свечей",
    "",
    "var",
    "  High, Low: real;              // максимум и минимум текущей свечи",
    "  Trend, SignalCount: integer;  // состояние тренда и число сигналов",
    "",
    "// Графические слои ТС",
    "procedure SetLayers;",
    "begin",
    "  Layers[1, lrRate]:= Move;         // слой 1: скользящая средняя (10 свечей, цена закрытия)",
    "  Layers[1, lrWidth]:= 2;           // толщина линии",
    "  Layers[1, lrColor]:= clTeal;      // цвет линии",
    "  Layers[1, lrLineType]:= psSolid;  // тип линии: сплошная",
    "  Layers[1, lrDrawType]:= 0;        // способ отображения: линия",
    "  {...}                             // другие слои",
    "end;",
    "",
    "// Подтверждение состояния тренда: здесь определяются сигналы ТС.",
    "// Сигнал на покупку: SetLot:= 1, на продажу: SetLot:= -1.",
    "procedure ConfirmTrendState;",
    "var",
    "  Average: real;",
    "begin",
    "  Average:= Move;",
    "  case Trend of",
    "    Flat:",
    "      begin",
    "        // тренд не определен: ждем выхода цены за среднюю",
    "        if Low > Average then",
    "          Trend:= Up",
    "        else if High < Average then",
    "          Trend:= Down;",
    "        {...}",
    "      end;",
    "    Up:",
    "      begin",
    "        // восходящий тренд: свеча целиком ниже средней меняет тренд",
    "        if High < Average then",
    "        begin",
    "          Trend:= Down;",
    "          SetLot:= -1;",
    "        end;",
    "        {...}",
    "      end;",
    "    Down:",
    "      begin",
    "        // нисходящий тренд: свеча целиком выше средней меняет тренд",
    "        if Low > Average then",
    "        begin",
    "          Trend:= Up;",
    "          SetLot:= 1;",
    "        end;",
    "        {...}",
    "      end;",
    "  end;",
    "end;",
    "",
    "// Состояние тренда на текущей свече",
    "procedure GetTrendState;",
    "begin",
    "  if Num = MinCandle then",
    "  begin",
    "    // первая свеча обработки: начальное состояние",
    "    Trend:= Flat;",
    "    SignalCount:= 0;",
    "  end;",
    "  ConfirmTrendState;",
    "end;",
    "",
    "// Лот сделки по настройке LotParam: \"Дх<N>\" - депозит, умноженный на N,",
    "// иначе число; 0 при любой ошибке.",
    "function SignalLot(Direction: integer): integer;",
    "begin",
    "  try",
    "    if Pos('х', LotParam) > 0 then",
    "      Result:= Direction * LotValid(Account * StrToInt(Copy(LotParam, 3, 3)))",
    "    else",
    "      Result:= Direction * StrToInt(LotParam);",
    "  except",
    "    Result:= 0;",
    "  end;",
    "end;",
    "",
    "// Основной блок",
    "begin",
    "  SetLayers;",
    "  High:= Get(_High);",
    "  Low:= Get(_Low);",
    "  GetTrendState;",
    "",
    "  // раскраска свечей тренда",
    "  case Trend of",
    "    Up: CandleColor:= clRed;",
    "    Down: CandleColor:= clFuchsia;",
    "  end;",
    "",
    "  // сигнальная свеча",
    "  if SetLot <> 0 then",
    "  begin",
    "    // отметка сигнала в слое Open_Rate",
    "    if SetLot > 0 then",
    "      Layers[Open_Rate, lrRate]:= High",
    "    else",
    "      Layers[Open_Rate, lrRate]:= Low;",
    "    Layers[Open_Rate, lrWidth]:= 3;",
    "    Layers[Open_Rate, lrColor]:= clLime;",
    "    Layers[Open_Rate, lrDrawType]:= 1;   // способ отображения: точка",
    "    SignalCount:= SignalCount + 1;",
    "",
    "    // лот сделки",
    "    SetLot:= SignalLot(SetLot);",
    "",
    "    // прежние ордера удаляются перед установкой новых",
    "    DeleteOrders;",
    "    {...}   // например: SetOrder(Get(_Close), SetLot);",
    "",
    "    // ТС работает ордерами: лот по закрытию свечи не меняется",
    "    SetLot:= 0;",
    "  end;",
    "",
    "  {...}",
    "",
    "  // итог на последней свече",
    "  if Num = Cnt then",
    "    AddToLog('Всего сигналов: ' + IntToStr(SignalCount));",
    "end.",
};

std::string joinTemplate()
{
    std::string text;
    for (std::size_t i = 0; i < std::size(kTemplateLines); ++i) {
        if (i > 0)
            text += "\r\n";
        text += kTemplateLines[i];
    }
    return text;
}

} // namespace

std::string_view templateScriptText()
{
    static const std::string text = joinTemplate();
    return text;
}

std::vector<std::string> templateScriptLines()
{
    return { std::begin(kTemplateLines), std::end(kTemplateLines) };
}

} // namespace kestrelon::core

namespace kestrelon::core {

std::vector<std::string> splitScriptLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.emplace_back(text.substr(start));
    return lines;
}

} // namespace kestrelon::core
