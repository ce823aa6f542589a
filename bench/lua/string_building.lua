-- Same program as EngineBench's StringBuilding: a text grown piece by piece.
local function run()
  local s = ""
  for i = 1, 50000 do
    s = s .. tostring(i % 10)
  end
  return #s
end
print(run())
