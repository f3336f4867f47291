-- String building: texts grow to 200 characters and start again; 50 times.
local n
for r = 1, 50 do
    n = 0
    local s, t = "", ""
    for i = 1, 50000 do
        s = s .. "ab"
        t = t .. "c"
        if #s >= 200 then
            n = n + 1
            s = ""
            t = ""
        end
    end
end
print(n)
