#importonce
.const border = $d020
start: lda #$0f /* a
block */ sta border
  jmp start // loop
@"esc\"aped"
