-- Same program as EngineBench's NumericLoop: integer and real arithmetic in a counted loop.
local function run()
  local s, x = 0, 0.0
  for i = 1, 5000000 do
    s = s + i % 7
    x = x + i * 0.5
  end
  return s, x
end
print(run())
