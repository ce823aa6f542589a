-- Same program as EngineBench's ArrayAccess: reads and writes of a 1000-element array.
local function run()
  local a = {}
  for i = 0, 999 do a[i] = i end
  local s = 0
  for k = 1, 10000 do
    for i = 0, 999 do
      s = s + a[i]
      a[i] = s % 1000
    end
  end
  return s
end
print(run())
