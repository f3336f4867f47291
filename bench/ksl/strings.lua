-- String building: texts grow to 200 characters and start again.
local n, s, t = 0, "", ""
for i = 1, 50000 do
    s = s .. "ab"
    t = t .. "c"
    if #s >= 200 then
        n = n + 1
        s = ""
        t = ""
    end
end
print(n)
