/*
 * Holds the PascalScript skeleton of a new trading system as one constant and hands it out either
 * as a whole or cut into lines. Both forms come from the same text, so an edit of the skeleton
 * reaches both.
 */
#include "core/script/TemplateScript.h"

namespace kestrelon::core {

namespace {

// The text starts right behind the opening parenthesis because its first line carries the system's
// name: a line break there would make the first line empty. In the lot block SetLot holds only a
// direction until it is multiplied: with SetLot = -1 and LotParam "10000" the lot becomes -10000,
// while "Дх2" takes the "2" from position 3 and gives -LotValid(Account * 2). A setting that is no
// number raises an exception and ends as lot 0. Trend and SignalCount are reset only at MinCandle,
// since they must survive from candle to candle.
constexpr std::string_view kTemplate = R"PAS(// Имя новой ТС
// Шаблон торговой системы.
// Скрипт выполняется один раз на каждой свече истории. Перед выполнением
// программа записывает переменные (Num, Cnt, Account, OpenLot, ...), после
// выполнения читает Terminate, Layers, CandleColor и SetLot.
// Места, которые заполняет автор ТС, отмечены {...}.

const
  Up = 1;          // восходящий тренд
  Down = -1;       // нисходящий тренд
  Flat = 0;        // тренда нет
  Open_Rate = 2;   // графический слой отметок сигнальных свечей

var
  High, Low: real;              // максимум и минимум текущей свечи
  Trend, SignalCount: integer;  // состояние тренда и число сигналов;
                                // без начальных значений: сохраняются от свечи к свече

// Графические слои ТС
procedure SetLayers;
begin
  Layers[1, lrRate]:= Move;          // слой 1 - скользящая средняя закрытия за 10 свечей
  Layers[1, lrWidth]:= 2;            // толщина линии
  Layers[1, lrColor]:= clTeal;       // цвет линии
  Layers[1, lrLineType]:= psSolid;   // стиль линии
  Layers[1, lrDrawType]:= 0;         // 0 - линия от точки предыдущей свечи
  {...}                              // другие слои
end;

// Состояние тренда на текущей свече
procedure GetTrendState;
begin
  if Num = MinCandle then            // первая свеча обработки
  begin
    Trend:= Flat;
    SignalCount:= 0;
  end;
  ConfirmTrendState;
end;

// Подтверждение или смена тренда
procedure ConfirmTrendState;
begin
  case Trend of
    Flat:
      begin
        {...}                        // условия начала тренда: Trend:= Up или Trend:= Down
      end;
    Up:
      begin
        {...}                        // условия конца восходящего тренда
      end;
    Down:
      begin
        {...}                        // условия конца нисходящего тренда
      end;
  end;
end;

begin
  SetLayers;
  High:= Get(_High);
  Low:= Get(_Low);
  GetTrendState;

  // Цвет свечей тренда (-1 - обычные цвета свечей)
  case Trend of
    Up: CandleColor:= clRed;
    Down: CandleColor:= clFuchsia;
  end;

  // Сигналы
  {...}                              // SetLot:= 1 - покупка, SetLot:= -1 - продажа

  // Отметка сигнальной свечи
  if SetLot <> 0 then
  begin
    if SetLot > 0 then
      Layers[Open_Rate, lrRate]:= Low
    else
      Layers[Open_Rate, lrRate]:= High;
    Layers[Open_Rate, lrWidth]:= 3;
    Layers[Open_Rate, lrColor]:= clLime;
    Layers[Open_Rate, lrDrawType]:= 1;   // отрезок длиной 1
    Inc(SignalCount);
  end;

  // Лот сделки: число (10000) или кратность депозита (Дх2)
  if SetLot <> 0 then
  try
    if Pos('х', LotParam) > 0 then
      SetLot:= SetLot * LotValid(Account * StrToInt(Copy(LotParam, 3, 3)))
    else
      SetLot:= SetLot * StrToInt(LotParam);
  except
    SetLot:= 0;
  end;

  // Ордера
  if VarToStr(GetOrder(oState)) = osActive then
  begin
    {...}                            // ордер 1 еще ждет исполнения
  end;
  if SetLot <> 0 then
  begin
    DeleteOrders;                    // снять прежние ордера
    {...}                            // SetOrder(...) - новые ордера
    SetLot:= 0;                      // {...} сделки только ордерами
  end;

  // Итог на последней свече
  if Num = Cnt then
    AddToLog('Всего сигналов: ' + IntToStr(SignalCount));
end.
)PAS";

} // namespace

// The view points at a constant of static lifetime, so it stays valid for the whole run of the
// program.
std::string_view templateScriptText()
{
    return kTemplate;
}

std::vector<std::string> templateScriptLines()
{
    std::vector<std::string> lines;
    std::string_view rest = kTemplate;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // Without a further line break end is npos, and substr then takes all that remains.
        lines.emplace_back(rest.substr(0, end));
        if (end == std::string_view::npos)
            break;
        // Drops the line together with its "\n". The skeleton ends with a line break, so rest
        // becomes empty after "end." and the loop stops without adding an empty last line.
        rest.remove_prefix(end + 1);
    }
    return lines;
}

} // namespace kestrelon::core
