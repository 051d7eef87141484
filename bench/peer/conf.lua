-- SPDX-License-Identifier: GPL-3.0-or-later
-- The peer engine's window for the busy scene: the size the comparison asks for, and no vsync, so
-- that main.lua's 60 Hz sleep paces it as the other program's loop paces itself.
--   love bench/peer FOLDER PRESENTS WIDTHxHEIGHT FRAME_FILE [unmasked]
function love.conf(t)
    local w, h = (arg[4] or "1920x1080"):match("^(%d+)x(%d+)$")
    t.identity = "busy-scene-peer"
    t.window.title = "Nobbelo"
    t.window.width = tonumber(w)
    t.window.height = tonumber(h)
    t.window.resizable = true
    t.window.vsync = 0
    t.window.highdpi = true
end
